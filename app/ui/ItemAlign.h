#pragma once

// Horizontal alignment of a text control's contents.
enum class ItemAlign { Left = 1, Right = 2, Center = 3 };
