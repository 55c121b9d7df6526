#pragma once
// How alike two texts are, 0 to 100: the Levenshtein ratio of fuzzy string matching, counting
// insertions and deletions of UTF-16 code units (a substitution costs two), rounded half away from zero.
#include <QStringView>
#include "app_export.h"

APP_EXPORT int similarityRatio(QStringView a, QStringView b);
