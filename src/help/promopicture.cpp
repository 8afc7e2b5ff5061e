/*
 * Puts the banner in the main window: the second label takes the first label's position and
 * height, and its width follows the banner's proportions.
 */
#include "help/promopicture.h"

#include "help/pictures.h"

#include "util/numerictext.h"
#include "util/programname.h"

#include <QLabel>

namespace Help {

namespace {
constexpr double BannerWidth = 668;
constexpr double BannerHeight = 261;
} // namespace

int PromoPictureWidth(int height) {
    // Example: a height of 100 gives 100 × 668 / 261 ≈ 255.94, which rounds to 256.
    return RoundHalfEven(height * BannerWidth / BannerHeight);
}

void PlacePromoPicture(QLabel* image1, QLabel* image2) {
    image1->hide();
    const int height = image1->height();
    image2->setGeometry(image1->x(), image1->y(), PromoPictureWidth(height), height);
    image2->setPixmap(Picture(QStringLiteral("banner.png")));
    image2->setScaledContents(true);
    image2->show();
    image2->setToolTip(ProgramName() + QStringLiteral(" ist ein Tool von ") + OrganisationName() +
                       QStringLiteral(". Klicken Sie hier, um weitere Tools von ") +
                       OrganisationName() + QStringLiteral(" kennenzulernen."));
}

} // namespace Help
