#include "copy/trevalinwebsite.h"

using namespace Qt::StringLiterals;

QUrl trevalinWebsiteURL(const QString &path)
{
    // The one place that names the host.
    QUrl url(u"https://trevalin.app"_s);
    url.setPath(path);
    return url;
}
