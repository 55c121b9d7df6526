#include "services/speech_recognizer/similarity_ratio.h"

#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cstdint>

namespace {
// Longest common subsequence by bits (one machine word for a pattern of up to 64 units): the
// recognized phrases and the expected words compared here are that short nearly always.
int lcsByBits(QStringView pattern, QStringView text) {
  struct Mask {
    char16_t unit;
    std::uint64_t bits;
  };
  QVarLengthArray<Mask, 64> masks;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const char16_t u = pattern[i].unicode();
    auto it = std::find_if(masks.begin(), masks.end(), [u](const Mask& m) { return m.unit == u; });
    if (it == masks.end()) masks.append({u, std::uint64_t(1) << i});
    else it->bits |= std::uint64_t(1) << i;
  }
  const std::uint64_t all = pattern.size() == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << pattern.size()) - 1;
  std::uint64_t v = all;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    std::uint64_t match = 0;
    for (const Mask& m : masks)
      if (m.unit == u) {
        match = m.bits;
        break;
      }
    const std::uint64_t w = v & match;
    v = ((v + w) | (v - w)) & all;
  }
  return int(pattern.size()) - std::popcount(v);
}

int lcsByTable(QStringView a, QStringView b) {
  QVarLengthArray<int, 256> row(b.size() + 1, 0);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = 0;
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(above, row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}
}  // namespace

int similarityRatio(QStringView a, QStringView b) {
  const qint64 total = a.size() + b.size();
  if (total == 0) return 100;
  QStringView shorter = a.size() <= b.size() ? a : b;
  QStringView longer = a.size() <= b.size() ? b : a;
  const qint64 common = shorter.size() <= 64 ? lcsByBits(shorter, longer) : lcsByTable(shorter, longer);
  // 100 * (total - distance) / total with distance = total - 2 * common, halves away from zero.
  return int((400 * common + total) / (2 * total));
}
