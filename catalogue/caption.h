#pragma once

#include <QString>

class QFontMetrics;

// `name` as rich text with every case-sensitive occurrence of `term` in red;
// the rest is escaped, so a name with '<' or '&' shows as written.
QString highlightname(const QString &name, const QString &term);

// The caption of `name` in `width` pixels of `metrics`: the whole name when
// it fits, else cut at the right and ended with "…" (`cut` says which). With
// a `term` it is rich text, the term marked as highlightname marks it, also
// the part of it left before the cut.
QString captiontext(const QString &name, const QString &term, const QFontMetrics &metrics, int width, bool *cut);
