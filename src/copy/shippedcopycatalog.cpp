/*
 * Builds the starting catalog and the address of the remote one from app information.
 * loadShippedCopyCatalog decodes the bundled resource and merges it over the built-in catalog,
 * falling back to the built-in catalog when the resource is missing or fails to decode.
 * copyCatalogURL takes a configured address or the web host default.
 */
#include "copy/shippedcopycatalog.h"

#include "copy/copycatalogcodec.h"
#include "copy/trevalinwebsite.h"
#include "platform/storednames.h"
#include "platform/trevalinappinfo.h"

using namespace Qt::StringLiterals;

TrevalinCopyCatalog loadShippedCopyCatalog(const TrevalinAppInfo &appInfo)
{
    // The built-in catalog is complete, so a missing or broken file costs nothing but rewording.
    const std::optional<QByteArray> bytes = appInfo.resource(StoredNames::defaultCopyResource);
    if (!bytes)
        return builtInCopyCatalog();
    const std::optional<TrevalinCopyCatalog> shipped = decodeCopyCatalog(*bytes);
    if (!shipped)
        return builtInCopyCatalog();
    return mergeCopyCatalogs(builtInCopyCatalog(), *shipped);
}

QUrl copyCatalogURL(const TrevalinAppInfo &appInfo)
{
    const QVariant value = appInfo.infoValue(StoredNames::copyURLInfoKey);
    // A value of any other type is ignored, even if it would convert to text.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (!text.isEmpty()) {
            const QUrl url(text, QUrl::StrictMode);
            // Strict parsing rejects a malformed address, which then falls back to the default.
            if (url.isValid())
                return url;
        }
    }
    return trevalinWebsiteURL(u"/copy/en.json"_s);
}
