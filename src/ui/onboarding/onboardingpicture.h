#pragma once

#include "copy/trevalincopycatalog.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The address a remote onboarding picture is loaded from: `value` with the
// query item "onboardingVersion=<version>" added. Nothing when `value` is not
// a URL.
std::optional<QUrl> onboardingRemoteImageURL(const QString &value, qint64 catalogVersion);

// The picture of the first onboarding page: a catalog graphic drawn as a
// symbol in the accent colour, or a remote image that falls back to a
// symbol while it loads and when it cannot be loaded.
class OnboardingPicture final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int boxSide = 92;
    static constexpr int symbolSide = 62;
    // A picture is small; anything larger is not one.
    static constexpr qint64 maximumImageBytes = 8 * 1024 * 1024;

    explicit OnboardingPicture(QWidget *parent = nullptr);
    ~OnboardingPicture() override;

    void setGraphic(const TrevalinOnboardingGraphic &graphic, qint64 catalogVersion);

    // What is drawn now: a symbol name, or the loaded image.
    QString shownSymbol() const;
    bool showsImage() const { return !m_image.isNull(); }
    QUrl requestedURL() const { return m_requestedURL; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A remote load ended, with or without an image.
    void loadFinished(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load(const QUrl &url);
    void cancelLoad();
    void finishLoad(QNetworkReply *reply);

    QString m_symbol;
    QImage m_image;
    QUrl m_requestedURL;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};
