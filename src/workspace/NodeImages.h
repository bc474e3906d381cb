#pragma once
// The 14 node images of the trees (index 0 to 13), drawn by the program.
#include <QIcon>

constexpr int NodeImageCount = 14;
// The image of an index; an index outside 0..13 gives an empty icon.
QIcon NodeImage(int index);
