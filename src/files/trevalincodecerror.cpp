/*
 * Maps a codec failure to its error; the single kind gives error.codec.missingDataBlock.
 */
#include "files/trevalincodecerror.h"

TrevalinError codecError(TrevalinCodecError error)
{
    switch (error) {
    case TrevalinCodecError::missingDataBlock:
        break;
    }
    return TrevalinError(QStringLiteral("error.codec.missingDataBlock"));
}
