/*
 * Turns a sync state into the title and optional detail that the storage settings show, looking up
 * copy keys in the catalog and passing plain text through unchanged.
 */
#include "sync/trevalinsyncstate.h"

using namespace Qt::Literals::StringLiterals;

QString syncStatusTitle(const TrevalinSyncState &state, const TrevalinCopyCatalog &catalog)
{
    switch (state.kind()) {
    case TrevalinSyncState::Case::synced:
        return copyText(u"sync.synced"_s, catalog);
    case TrevalinSyncState::Case::unavailable:
        return copyText(u"sync.unavailable"_s, catalog);
    case TrevalinSyncState::Case::failed:
        return copyText(u"sync.failed"_s, catalog);
    case TrevalinSyncState::Case::conflict:
        return copyText(u"sync.conflict"_s, catalog);
    case TrevalinSyncState::Case::localOnly:
        return copyText(u"sync.localOnly"_s, catalog);
    case TrevalinSyncState::Case::connecting:
        return copyText(u"sync.connecting"_s, catalog);
    }
    // Reached only if the kind holds a value outside the enum; the title is then empty.
    return {};
}

std::optional<QString> syncStatusDetail(const TrevalinSyncState &state, const TrevalinCopyCatalog &catalog)
{
    switch (state.kind()) {
    // A synced state shows a detail only when it carries either text or an error.
    case TrevalinSyncState::Case::synced:
        if (state.text().isEmpty() && !state.error())
            return std::nullopt;
        break;
    case TrevalinSyncState::Case::localOnly:
    case TrevalinSyncState::Case::connecting:
        return std::nullopt;
    case TrevalinSyncState::Case::unavailable:
    case TrevalinSyncState::Case::failed:
    case TrevalinSyncState::Case::conflict:
        break;
    }
    // An error outranks any text and is looked up in the catalog's strings table.
    if (state.error())
        return copyText(*state.error(), catalog.strings);
    // The engine and the store pass either a copy key or a text as it is.
    if (state.text().startsWith(u"sync."_s)) {
        // "sync.detail.overwritten:3" carries its count.
        const qsizetype colon = state.text().indexOf(u':');
        // The key is everything before the first colon and the count is the rest, so a text ending
        // in ":3" passes count "3"; a key without a colon is looked up whole.
        if (colon > 0)
            return copyText(state.text().left(colon), catalog,
                { { u"count"_s, state.text().mid(colon + 1) } });
        return copyText(state.text(), catalog);
    }
    return state.text();
}
