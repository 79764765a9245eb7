#include "ui/settings/trevalinsettingsview.h"

TrevalinSettingsView::TrevalinSettingsView(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
}
