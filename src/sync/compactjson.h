#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>

// Appends `value` as QJsonDocument::toJson(Compact) writes it, without
// building a document: change records are written on the click, and a
// document of three members cost more than the rest of their bookkeeping.
void appendCompactJsonString(QByteArray &out, QStringView text);
void appendCompactJson(QByteArray &out, const QJsonValue &value);
