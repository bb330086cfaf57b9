#pragma once

namespace vexa {

// A window of the kit's look: frame, striped title bar with close box, client
// area inside the border with a light rim, and a one-pixel drop shadow.
void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor, const float& clientColor);

// The earlier form: the client area is always black (attribute 0).
void DrawWindow(const float& top, const float& left, const float& height, const float& width,
                const float& border, const float& frameColor, const float& lightColor,
                const float& darkColor);

}  // namespace vexa
