#include "files/trevalincodecerror.h"

#include "copy/trevalincopycatalog.h"

TrevalinError codecError(TrevalinCodecError error)
{
    switch (error) {
    case TrevalinCodecError::missingDataBlock:
        break;
    }
    return TrevalinError { builtInCopyText(QStringLiteral("error.codec.missingDataBlock")) };
}
