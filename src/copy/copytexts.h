#pragma once

#include "copy/trevalincopycatalog.h"

#include <QObject>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class TrevalinTimers;

// The copy catalog in use: every text the user sees, by copy key. It starts
// as the shipped catalog and takes the product's newer one when a refresh
// brings it. Widgets that show only texts hold this, not the whole store.
class CopyTexts final : public QObject
{
    Q_OBJECT

public:
    explicit CopyTexts(TrevalinCopyCatalog catalog, QObject *parent = nullptr);

    const TrevalinCopyCatalog &catalog() const { return m_catalog; }
    QString text(const QString &key, const CopyPlaceholders &placeholders = {}) const;
    QString text(const TrevalinError &error) const;

    // One fetch of the remote catalog; a catalog that differs replaces this one.
    void startRefresh(const QUrl &endpoint, std::chrono::milliseconds timeout, TrevalinTimers &timers);

Q_SIGNALS:
    void copyChanged();

private:
    TrevalinCopyCatalog m_catalog;
    QNetworkAccessManager *m_network = nullptr;
};
