#pragma once

#include <QString>

// Where Trevalin keeps its files by default: ~/.local/share/Trevalin.
QString defaultApplicationFolder();
QString homeFolder();
