/*
 * Tests the program's generated pictures and writes sheets of them for judging by eye. imageLists
 * names every icon list together with its expected count and the role of each index. The
 * parameterised suite Pictures runs three checks on each list: one picture per role drawn at 16
 * and 32 pixels, no two pictures of a list alike, and every picture standing out on both light and
 * dark grounds. Further tests cover high-density pixmaps, the grey disabled look, pictures shared
 * between lists, the pop-up skin and the search animation. The last test saves the contact, pop-up
 * and zoom sheets as image files.
 */
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/foundation/pictures/PopupSkin.h"
#include "desktop/foundation/pictures/SearchAnimation.h"
#include "desktop/foundation/pictures/SettingsImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/foundation/pictures/StatusImages.h"
#include "desktop/foundation/pictures/ToolbarImages.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zolt::desktop {
namespace {

// Every image list the windows index, with the role of each picture in
// index order (the contact sheet's legend).
struct ImageList {
    const char* name;
    // Called afresh in each test, so every test gets the list exactly as the program hands it out.
    std::function<QList<QIcon>()> images;
    int count; // the list's Count in its index enum
    // One role per index, in index order; its size must equal both count and the list's real size.
    QStringList roles;
};

// The tray and drag entries have no index enum, so their counts are written out and their lists
// are built from the single-picture functions.
QList<ImageList> imageLists() {
    return {
        {"imgTree",
         folderTreeImages,
         TreeImage::Count,
         {"Root", "FolderOpen", "UserFolder", "Today", "Log", "Saved", "Recycle", "LogFolderOpen",
          "LogFolder", "Last"}},
        {"imgCallType",
         callTypeImages,
         CallTypeImage::Count,
         {"LengthHeader", "FlagHeader", "EmergencyHeader", "Flag", "Emergency", "SortDescending",
          "SortAscending", "MessageUnread", "MessageRead", "RecordedIncoming", "RecordedOutgoing"}},
        {"imgContactList",
         contactListImages,
         ContactListImage::Count,
         {"Emergency", "Picture", "SortDescending", "SortAscending", "EmergencyHeader", "PictureHeader"}},
        {"trlImageList2 (shared)", sharedImages, SharedImage::Count, {"MarkUnread",     "MarkRead",
                                                                      "CallDetails",    "Notes",
                                                                      "Delete",         "SaveToComputer",
                                                                      "MoveToFolder",   "Next",
                                                                      "Previous",       "Contact",
                                                                      "CallEvents",     "WebOn",
                                                                      "Settings",       "Search",
                                                                      "AnsweringMode",  "OpenLine",
                                                                      "CloseLine",      "Dial",
                                                                      "Forwarding",     "PhoneAccessOn",
                                                                      "NewFolder",      "FolderProperties",
                                                                      "DeleteFolder",   "Help",
                                                                      "ProductPage",    "Stop",
                                                                      "Pause",          "Play",
                                                                      "MailOn",         "MailOff",
                                                                      "PhoneAccessOff", "WebOff",
                                                                      "WebJournal"}},
        {"trlImageList1 (main toolbar)",
         mainToolbarImages,
         MainToolImage::Count,
         {"LineOpen", "LineClosed", "AnsweringMode", "CallEvents", "Forwarding", "RemoteAccess", "Contacts",
          "Settings", "Journal", "Search"}},
        {"trlImageList1 (contacts toolbar)",
         contactToolbarImages,
         ContactToolImage::Count,
         {"Delete", "Edit", "New"}},
        {"imgPlayer / imgCmbPlayer", playerImages, PlayerImage::Count, {"Play", "Stop"}},
        {"imgCmbPlayerGRTN", greetingPreviewImages, PreviewImage::Count, {"Play", "Stop", "Add", "Delete"}},
        {"imgCmbPlayerINC / DIS", soundPreviewImages, PreviewImage::Count, {"Play", "Stop", "Add", "Delete"}},
        {"imgPlayer (call controller)",
         callControlImages,
         CallControlImage::Count,
         {"RecordCall", "AnsweringMachine", "DropCall", "DoNothing", "EndCall"}},
        {"trlImageListTree",
         settingsPageImages,
         SettingsPageImage::Count,
         {"General", "Devices", "LineSchedule", "Speech", "Journal", "Advanced"}},
        {"line status",
         lineStatusImages,
         LineImage::Count,
         {"Open", "Closed", "Auto", "Ringing", "Connected"}},
        {"tray",
         [] {
             return QList<QIcon>{trayPicture(TrayPicture::Normal), trayPicture(TrayPicture::NewCalls),
                                 trayPicture(TrayPicture::Blank)};
         },
         3,
         {"Normal", "NewCalls", "Blank"}},
        {"drag",
         [] {
             return QList<QIcon>{dragAllowedPicture(), dragRefusedPicture()};
         },
         2,
         {"PicDrag", "picDragNo"}},
    };
}

// gtest calls this to print a parameter, so failure messages show the list's name and not its raw
// bytes.
void PrintTo(const ImageList& list, std::ostream* out) {
    *out << list.name;
}

QImage render(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal) {
    // Drawn at device pixel ratio 1 and converted to ARGB32, so pixel reads and image comparisons
    // always see one format, whatever the icon's source.
    return icon.pixmap(QSize(side, side), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels whose alpha is above 64 of 255, so faint antialiased edges do not count as drawn.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    return count;
}

// Share of the picture's pixels that stand out from a background, once the
// picture is laid on it.
double standingOut(const QImage& picture, QColor background) {
    QImage laid(picture.size(), QImage::Format_ARGB32);
    laid.fill(background);
    // The temporary painter ends with the statement, so the drawing is finished before any pixel
    // is read.
    QPainter(&laid).drawImage(0, 0, picture);
    // Compares grey levels only: a pixel stands out when its grey differs from the ground's by
    // more than 70, so on white (grey 255) a pixel of grey 180 counts and one of 190 does not.
    const int ground = qGray(background.rgb());
    int standing = 0;
    for (int y = 0; y < laid.height(); ++y)
        for (int x = 0; x < laid.width(); ++x)
            standing += std::abs(qGray(laid.pixel(x, y)) - ground) > 70 ? 1 : 0;
    // The share is taken over the whole square, transparent pixels included, so a tiny picture
    // scores low.
    return double(standing) / (laid.width() * laid.height());
}

class Pictures : public testing::TestWithParam<ImageList> {};

TEST_P(Pictures, ListHasOnePicturePerRoleEachDrawnAt16And32Pixels) {
    const QList<QIcon> images = GetParam().images();
    // Count and roles are both checked against the real list, so adding a picture without its enum
    // entry or its role fails here.
    ASSERT_EQ(images.size(), GetParam().count);
    ASSERT_EQ(images.size(), GetParam().roles.size());
    for (int i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(GetParam().roles.at(i).toStdString());
        ASSERT_FALSE(images.at(i).isNull());
        for (int side : {16, 32}) {
            const QImage image = render(images.at(i), side);
            EXPECT_EQ(image.size(), QSize(side, side));
            // A Blank picture must be fully clear; every other must cover more than an eighth of
            // the square, that is more than 32 of 256 pixels at 16 and more than 128 of 1024 at
            // 32.
            if (GetParam().roles.at(i) == QLatin1String("Blank"))
                EXPECT_EQ(opaquePixels(image), 0);
            else
                EXPECT_GT(opaquePixels(image), side * side / 8);
        }
    }
}

TEST_P(Pictures, EachPictureOfAListDiffersFromTheOthers) {
    const QList<QIcon> images = GetParam().images();
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_NE(render(images.at(i), 32), render(images.at(j), 32))
                << GetParam().roles.at(i).toStdString() << " and " << GetParam().roles.at(j).toStdString();
}

TEST_P(Pictures, EachPictureStandsOutOnLightAndDarkBackgrounds) {
    const QList<QIcon> images = GetParam().images();
    for (int i = 0; i < images.size(); ++i) {
        if (GetParam().roles.at(i) == QLatin1String("Blank"))
            continue;
        SCOPED_TRACE(GetParam().roles.at(i).toStdString());
        const QImage image = render(images.at(i), 16);
        // More than 0.12 of the 16-pixel square, so at least 31 of 256 pixels, must stand out both
        // on white and on the dark grey of the dark sheets.
        EXPECT_GT(standingOut(image, QColor(0xff, 0xff, 0xff)), 0.12);
        EXPECT_GT(standingOut(image, QColor(0x2b, 0x2b, 0x2b)), 0.12);
    }
}

// Test names are reduced to letters and digits, so trlImageList2 (shared) becomes
// trlImageList2shared; the reduced names must stay distinct, as the two imgPlayer entries do.
INSTANTIATE_TEST_SUITE_P(Lists, Pictures, testing::ValuesIn(imageLists()), [](const auto& testCase) {
    std::string name;
    for (char c : std::string(testCase.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

TEST(PicturesDrawing, HighDensityScreensGetSharpPixmapsAtTheirOwnResolution) {
    const QIcon icon = sharedImages().at(SharedImage::Delete);
    // Asking for 16 at ratio 2 gives a 32-pixel pixmap marked with ratio 2, which still draws 16
    // logical pixels wide.
    const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);
    EXPECT_EQ(icon.pixmap(QSize(40, 40), 1.0).size(), QSize(40, 40));
    // actualSize keeps the square shape inside the box asked for: 40 by 26 gives a 26-pixel
    // square.
    EXPECT_EQ(icon.actualSize(QSize(40, 26)), QSize(26, 26));
}

TEST(PicturesDrawing, DisabledPicturesArePaleGrey) {
    const QIcon icon = sharedImages().at(SharedImage::Play);
    const QImage normal = render(icon, 16);
    const QImage disabled = render(icon, 16, QIcon::Disabled);
    ASSERT_NE(normal, disabled);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = disabled.pixel(x, y);
            if (qAlpha(c) == 0)
                continue;
            // A disabled pixel may be fainter than the normal one but never more opaque.
            EXPECT_LE(qAlpha(c), qAlpha(normal.pixel(x, y)));
            // Premultiplied rounding allows a step between the channels.
            EXPECT_NEAR(qRed(c), qGreen(c), 2);
            EXPECT_NEAR(qGreen(c), qBlue(c), 2);
        }
}

// Windows that show the same thing show the same picture.
TEST(PicturesDrawing, TheLineAndPlayerPicturesAreTheSameEverywhere) {
    const QList<QIcon> shared = sharedImages();
    const auto same = [](const QIcon& a, const QIcon& b) { return a.cacheKey() == b.cacheKey(); };
    EXPECT_TRUE(same(mainToolbarImages().at(MainToolImage::LineOpen), shared.at(SharedImage::OpenLine)));
    EXPECT_TRUE(same(mainToolbarImages().at(MainToolImage::LineClosed), shared.at(SharedImage::CloseLine)));
    EXPECT_TRUE(same(lineStatusImages().at(LineImage::Open), shared.at(SharedImage::OpenLine)));
    EXPECT_TRUE(same(lineStatusImages().at(LineImage::Closed), shared.at(SharedImage::CloseLine)));
    EXPECT_TRUE(same(playerImages().at(PlayerImage::Play), shared.at(SharedImage::Play)));
    EXPECT_TRUE(same(greetingPreviewImages().at(PreviewImage::Stop), shared.at(SharedImage::Stop)));
    EXPECT_TRUE(same(contactListImages().at(ContactListImage::Emergency),
                     callTypeImages().at(CallTypeImage::Emergency)));
    // A list asked for twice is the same list, so a tray blink can compare pictures.
    EXPECT_TRUE(same(folderTreeImages().at(TreeImage::Today), folderTreeImages().at(TreeImage::Today)));
    // The tray's normal picture is the program icon itself.
    EXPECT_TRUE(same(trayPicture(TrayPicture::Normal), programIcon()));
}

TEST(PopupSkin, PersonalStyleShowsTheOwnersColours) {
    QImage window(177, 187, QImage::Format_ARGB32);
    window.fill(Qt::transparent);
    QPainter p(&window);
    // Personal style is on: (40,12), inside the top 25 pixels, must take the first colour, and
    // (80,100), below them, the second.
    paintPopup(p, QRectF(0, 0, 177, 187), 25, {true, QColor(200, 30, 30), QColor(20, 120, 40)});
    p.end();
    EXPECT_EQ(window.pixelColor(40, 12), QColor(200, 30, 30));
    EXPECT_EQ(window.pixelColor(80, 100), QColor(20, 120, 40));
    // The close mark stands out at the strip's right end.
    const QRectF close = popupCloseArea(QRectF(0, 0, 177, 25));
    EXPECT_NE(window.pixelColor(close.center().toPoint()), QColor(200, 30, 30));
}

TEST(PopupSkin, SkinKeepsTheSilverTitleAndTheCallerTextsReadable) {
    QImage window(177, 187, QImage::Format_ARGB32);
    QPainter p(&window);
    paintPopup(p, QRectF(0, 0, 177, 187), 25, {});
    p.end();
    const auto lightness = [](const QColor& c) { return c.lightnessF(); };
    // In the default style the title text must be clearly lighter than the strip behind it, and
    // the body clearly lighter than the skin text, by lightness gaps above 0.4 and 0.5 on the 0 to
    // 1 scale.
    EXPECT_GT(lightness(popupTitleTextColour()) - lightness(window.pixelColor(60, 12)), 0.4);
    EXPECT_GT(lightness(window.pixelColor(30, 150)) - lightness(popupSkinTextColour()), 0.5);
    // The strip is built at the ratio given: 177 by 25 at 2.0 gives 354 by 50 real pixels.
    const QPixmap strip = popupTitlePixmap(QSize(177, 25), 2.0);
    EXPECT_EQ(strip.size(), QSize(354, 50));
    EXPECT_EQ(popupBackgroundPixmap(QSize(190, 180)).size(), QSize(190, 180));
}

TEST(SearchAnimation, GlassVisitsThreePlacesInsideTheFolder) {
    const QPixmap folder = searchFolderPicture();
    EXPECT_EQ(folder.size(), QSize(44, 36));
    const QList<QPoint> places = searchGlassPlaces();
    ASSERT_EQ(places.size(), 3);
    for (const QPoint& place : places)
        EXPECT_TRUE(folder.rect().contains(QRect(place, QSize(16, 16))));
    const QList<QPixmap> frames = searchAnimationFrames();
    ASSERT_EQ(frames.size(), 3);
    // Neighbouring frames differ, and the first differs from the bare folder, so the glass shows
    // in each frame.
    EXPECT_NE(frames.at(0).toImage(), frames.at(1).toImage());
    EXPECT_NE(frames.at(1).toImage(), frames.at(2).toImage());
    EXPECT_NE(frames.at(0).toImage(), folder.toImage());
}

// The contact sheet: every list at 16 and 32 pixels with its numbers and
// roles, the pop-up and the search frames, on one background.
QImage contactSheet(const QColor& background, const QColor& text) {
    // Each 150-wide cell holds the 16, 32, disabled 16 and 24-pixel versions side by side, with
    // index and role below; there are seven cells to a row.
    constexpr int kCell = 150;
    constexpr int kColumns = 7;
    constexpr int kRowHeight = 64;
    const QList<ImageList> lists = imageLists();
    int height = 20;
    for (const ImageList& list : lists)
        height += 24 + ((list.roles.size() + kColumns - 1) / kColumns) * kRowHeight;
    QImage sheet(kCell * kColumns + 20, height, QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    int y = 10;
    for (const ImageList& list : lists) {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(text);
        p.drawText(10, y + 14, QString::fromLatin1(list.name));
        p.setFont(font);
        y += 24;
        const QList<QIcon> images = list.images();
        for (int i = 0; i < images.size(); ++i) {
            const int x = 10 + (i % kColumns) * kCell;
            const int top = y + (i / kColumns) * kRowHeight;
            p.drawPixmap(x, top + 8, images.at(i).pixmap(QSize(16, 16), 1.0));
            p.drawPixmap(x + 24, top, images.at(i).pixmap(QSize(32, 32), 1.0));
            p.drawPixmap(x + 64, top + 8, images.at(i).pixmap(QSize(16, 16), 1.0, QIcon::Disabled));
            p.drawPixmap(x + 88, top, images.at(i).pixmap(QSize(24, 24), 1.0));
            p.setPen(text);
            // The label pairs the index with the role, for example 0 Root, which ties each picture
            // to its enum value.
            p.drawText(x, top + 48, QStringLiteral("%1 %2").arg(i).arg(list.roles.at(i)));
        }
        y += ((images.size() + kColumns - 1) / kColumns) * kRowHeight;
    }
    p.end();
    return sheet;
}

// The pop-up in both styles with sample texts, the search frames and the
// player's 40-pixel buttons, drawn at twice the pixel density.
QImage popupSheet(const QColor& background) {
    // The sheet is 640 by 220 logical pixels at ratio 2, so 1280 by 440 real pixels; all drawing
    // below uses logical coordinates.
    constexpr qreal kRatio = 2.0;
    QImage sheet(QSize(640, 220) * kRatio, QImage::Format_ARGB32);
    sheet.setDevicePixelRatio(kRatio);
    sheet.fill(background);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.translate(10, 10);
    const QStringList texts = {QStringLiteral("Incoming call"), QStringLiteral("John Smith"),
                               QStringLiteral("SMITH J"), QStringLiteral("5551234")};
    // Draws sample caller texts over a pop-up: the title in the title colour, a dotted grey square
    // where a picture would go, then three lines in the given colour.
    const auto caller = [&](const QColor& colour) {
        p.setPen(popupTitleTextColour());
        p.drawText(QRectF(8, 6, 136, 13), Qt::AlignCenter, texts.at(0));
        p.setPen(colour);
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
        p.drawRect(QRectF(40, 32, 89, 89));
        p.setPen(colour);
        for (int i = 1; i < 4; ++i)
            p.drawText(QRectF(14, 128 + (i - 1) * 16, 141, 13), Qt::AlignCenter, texts.at(i));
    };
    paintPopup(p, QRectF(0, 0, 176, 187), 25, {});
    caller(popupSkinTextColour());
    // Each pop-up is 176 wide, so moving 190 leaves a 14-pixel gap before the next one.
    p.translate(190, 0);
    paintPopup(p, QRectF(0, 0, 176, 187), 25, {true, QColor(0, 0, 128), QColor(255, 255, 192)});
    caller(QColor(0, 0, 0));
    p.translate(190, 0);
    int x = 0;
    // Frames are requested at the sheet's own ratio so they draw sharply, and are placed 54 apart.
    for (const QPixmap& frame : searchAnimationFrames(kRatio)) {
        p.drawPixmap(x, 0, frame);
        x += 54;
    }
    x = 0;
    for (const QIcon& icon : playerImages()) {
        p.drawPixmap(x, 60, icon.pixmap(QSize(40, 40), kRatio));
        x += 50;
    }
    p.end();
    return sheet;
}

// Every picture at side pixels blown up, pixel by pixel, to 64, to judge
// what a small picture really shows.
QImage zoomSheet(int side, const QColor& background, const QColor& text) {
    // Integer zoom: 64/16 is 4 and 64/32 is 2, so every picture fills 64 pixels; without smooth
    // scaling, each source pixel becomes a solid block.
    const int kZoom = 64 / side;
    constexpr int kCell = 64 + 24;
    constexpr int kColumns = 11;
    const QList<ImageList> lists = imageLists();
    int rows = 0;
    for (const ImageList& list : lists)
        rows += (list.roles.size() + kColumns - 1) / kColumns;
    QImage sheet(kCell * kColumns + 20, rows * (kCell + 4) + 20, QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(text);
    int y = 10;
    for (int l = 0; l < lists.size(); ++l) {
        const QList<QIcon> images = lists.at(l).images();
        for (int i = 0; i < images.size(); ++i) {
            const int x = 10 + (i % kColumns) * kCell;
            const int top = y + (i / kColumns) * (kCell + 4);
            const QImage small = render(images.at(i), side);
            p.drawImage(QRect(x, top, side * kZoom, side * kZoom), small);
            // A label such as 3.5 means picture 5 of list 3, counting in imageLists order.
            p.drawText(x, top + side * kZoom + 12, QStringLiteral("%1.%2").arg(l).arg(i));
        }
        y += ((images.size() + kColumns - 1) / kColumns) * (kCell + 4);
    }
    p.end();
    return sheet;
}

// Writes the contact sheets to $ZOLT_SHOTS_DIR when set (the gallery,
// build/shots), else to a temporary folder.
TEST(PictureSheets, AreWrittenOnLightAndDarkBackgrounds) {
    QTemporaryDir temp;
    QString folder = qEnvironmentVariable("ZOLT_SHOTS_DIR");
    // An unset or empty variable falls back to the temporary folder, which is removed when temp
    // goes out of scope at the end of the test.
    if (folder.isEmpty())
        folder = temp.path();
    QDir().mkpath(folder);
    const QString light = folder + QStringLiteral("/pictures-light.png");
    const QString dark = folder + QStringLiteral("/pictures-dark.png");
    ASSERT_TRUE(contactSheet(QColor(0xf6, 0xf6, 0xf6), QColor(0x20, 0x20, 0x20)).save(light));
    ASSERT_TRUE(contactSheet(QColor(0x2b, 0x2b, 0x2b), QColor(0xe0, 0xe0, 0xe0)).save(dark));
    ASSERT_TRUE(popupSheet(QColor(0xf6, 0xf6, 0xf6)).save(folder + QStringLiteral("/pictures-popup.png")));
    for (int side : {16, 32}) {
        // %1 takes the side now and %2 is left for the background, giving names such as
        // pictures-16px-light.png.
        const QString name = folder + QStringLiteral("/pictures-%1px-%2.png").arg(side);
        ASSERT_TRUE(zoomSheet(side, QColor(0xf6, 0xf6, 0xf6), QColor(0x20, 0x20, 0x20))
                        .save(name.arg(QStringLiteral("light"))));
        ASSERT_TRUE(zoomSheet(side, QColor(0x2b, 0x2b, 0x2b), QColor(0xe0, 0xe0, 0xe0))
                        .save(name.arg(QStringLiteral("dark"))));
    }
    // Above 1000 bytes shows the file was written with content, not merely created.
    EXPECT_GT(QFileInfo(light).size(), 1000);
    EXPECT_GT(QFileInfo(dark).size(), 1000);
}

} // namespace
} // namespace zolt::desktop
