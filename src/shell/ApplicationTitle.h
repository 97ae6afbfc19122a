#pragma once

#include <QString>

// The product title: the name the program shows for itself.
inline constexpr const char* kProductTitle = "Quillmarsh";

// Sets the caption of every message box and prompt that names no title of its own: the
// product title, cut at its last space while it is longer than 40 characters.
void SetApplicationTitle();

// The application title set by SetApplicationTitle (the product title before that).
QString applicationTitle();

// The title cutting rule on its own, for any text.
QString shortenTitle(QString title);
