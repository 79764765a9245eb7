#pragma once

#include <QString>
#include <QUrl>

// An address on the product's web host, e.g. "/copy/en.json", "/privacy/", "/support/".
QUrl trevalinWebsiteURL(const QString &path);
