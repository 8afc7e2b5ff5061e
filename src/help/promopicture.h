#pragma once

class QLabel;

namespace Help {

// The main window's banner shows in its second picture: the first is hidden, the second takes
// the first's place and height and is 668/261 times as wide as high. Run once while the main
// window loads.
void PlacePromoPicture(QLabel* image1, QLabel* image2);

// The width of a picture of the banner's proportions at the given height.
int PromoPictureWidth(int height);

} // namespace Help
