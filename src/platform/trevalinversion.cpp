/*
 * Returns the version text compiled in through TREVALIN_VERSION_TEXT.
 */
#include "platform/trevalinversion.h"

QString trevalinVersion()
{
    return QStringLiteral(TREVALIN_VERSION_TEXT);
}
