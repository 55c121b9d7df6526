#pragma once
// Where an item sits in a box: its distances from the sides that are given; an absent side is free.
#include <QRectF>
#include <QSizeF>
#include <optional>

struct RelativeNullRect {
  std::optional<qreal> left;
  std::optional<qreal> top;
  std::optional<qreal> right;
  std::optional<qreal> bottom;

  static RelativeNullRect centered() { return {}; }
  static RelativeNullRect topLeft() { return {0.0, 0.0, std::nullopt, std::nullopt}; }
  static RelativeNullRect topRight() { return {std::nullopt, 0.0, 0.0, std::nullopt}; }
  static RelativeNullRect bottomLeft() { return {0.0, std::nullopt, std::nullopt, 0.0}; }
  static RelativeNullRect bottomRight() { return {std::nullopt, std::nullopt, 0.0, 0.0}; }
  static RelativeNullRect bottomFullWidth() { return {0.0, std::nullopt, 0.0, 0.0}; }

  // The item's box inside area: pinned to the given sides, stretched between two opposite ones,
  // centred along an axis where neither side is given.
  QRectF place(const QRectF& area, const QSizeF& size) const {
    auto axis = [](qreal start, qreal extent, std::optional<qreal> near, std::optional<qreal> far,
                   qreal length) -> std::pair<qreal, qreal> {
      if (near && far) return {start + *near, qMax<qreal>(0, extent - *near - *far)};
      if (near) return {start + *near, length};
      if (far) return {start + extent - *far - length, length};
      return {start + (extent - length) / 2, length};
    };
    const auto [x, w] = axis(area.left(), area.width(), left, right, size.width());
    const auto [y, h] = axis(area.top(), area.height(), top, bottom, size.height());
    return QRectF(x, y, w, h);
  }
};
