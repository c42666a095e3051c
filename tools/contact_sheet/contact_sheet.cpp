// contact-sheet: lays images out in labelled rows under section headings, as one image.
//
//   contact-sheet -o SHEET.png [--columns N] [--cell W] [--title TEXT] ITEM...
//   ITEM is 'IMAGE=LABEL', or '#HEADING' to start a new section.
//
// Thumbnails are fitted into W-pixel-wide cells over a checkerboard, so transparency shows.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

namespace {

namespace IBA = OIIO::ImageBufAlgo;

struct Item {
    std::string path, label;
};
// A heading with its images. An empty heading takes up no height, and a section without items is
// skipped both when measuring and when drawing.
struct Section {
    std::string heading;
    std::vector<Item> items;
};

// Takes the first listed path that exists. Text calls this for each string it draws, so a missing
// font shows up as an error at the first one.
std::string FontPath()
{
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
        if (std::filesystem::exists(candidate)) return candidate;
    throw std::runtime_error("no DejaVu Sans font found (Debian package fonts-dejavu-core)");
}

// `y` is the baseline of the text, not its top, which is why callers add an offset to the top of
// the area they write in.
void Text(OIIO::ImageBuf& sheet, int x, int y, const std::string& text, int size, float grey)
{
    const float colour[] = {grey, grey, grey, 1};
    if (!IBA::render_text(sheet, x, y, text, size, FontPath(), colour))
        throw std::runtime_error("cannot draw text: " + sheet.geterror());
}

OIIO::ImageBuf Thumbnail(const std::string& path, int width, int height)
{
    OIIO::ImageBuf image(path);
    // Forces the pixels into memory as floats now, so an unreadable file fails here with its name.
    if (!image.read(0, 0, true, OIIO::TypeDesc::FLOAT)) throw std::runtime_error("cannot read '" + path + "'");
    // A channel index of -1 takes the fill value instead of a source channel, so an RGB image gets
    // alpha 1 and hides the checkerboard.
    OIIO::ImageBuf rgba = image.nchannels() == 4 ? image : IBA::channels(image, 4, {0, 1, 2, -1}, {0, 0, 0, 1});
    // Letterboxing keeps the whole image and its proportions: a square image in a 160 by 90 cell
    // becomes 90 by 90. The remaining columns stay zero, alpha included, and show the
    // checkerboard.
    OIIO::ImageBuf fitted = IBA::fit(rgba, "", 0, "letterbox", false, OIIO::ROI(0, width, 0, height, 0, 1, 0, 4));
    const float light[] = {0.78f, 0.78f, 0.78f, 1}, dark[] = {0.6f, 0.6f, 0.6f, 1};
    OIIO::ImageBuf checker = IBA::checker(8, 8, 1, light, dark, 0, 0, 0, OIIO::ROI(0, width, 0, height, 0, 1, 0, 4));
    return IBA::over(fitted, checker);
}

int Run(int argc, char** argv)
{
    std::string output, title;
    int columns = 6, cell = 160;
    // Starts with one section without a heading, so items given before any '#HEADING' have a place
    // and sections.back() is valid.
    std::vector<Section> sections(1);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            // Advances the loop's own index, so the value is not read again as an item.
            return argv[++i];
        };
        // atoi gives 0 for text that is not a number, which the lower bounds turn into 1 column or
        // a 16 pixel cell. At least one column is needed for the divisions by `columns` below.
        if (arg == "-o") output = value();
        else if (arg == "--columns") columns = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--cell") cell = std::max(16, std::atoi(value().c_str()));
        else if (arg == "--title") title = value();
        else if (!arg.empty() && arg[0] == '#') sections.push_back(Section{arg.substr(1), {}});
        else {
            // Splits at the first '=', so a label may contain '=' but a path may not. Without one,
            // the label is the file name without its extension.
            const auto eq = arg.find('=');
            sections.back().items.push_back(
                eq == std::string::npos ? Item{arg, std::filesystem::path(arg).stem().string()}
                                        : Item{arg.substr(0, eq), arg.substr(eq + 1)});
        }
    }
    if (output.empty()) throw std::runtime_error("usage: contact-sheet -o SHEET.png [--columns N] [--cell W] "
                                                 "[--title TEXT] IMAGE=LABEL... ('#HEADING' starts a section)");

    const int margin = 12, label_height = 20, heading_height = 28, title_height = title.empty() ? 0 : 40;
    const int cell_height = cell * 9 / 16;
    const int sheet_width = margin + columns * (cell + margin);
    int sheet_height = margin + title_height;
    for (const Section& s : sections) {
        if (s.items.empty()) continue;
        // Rounds up: 7 items in 6 columns give (7 + 5) / 6 = 2 rows.
        const int rows = (static_cast<int>(s.items.size()) + columns - 1) / columns;
        // Must add exactly what the drawing loop adds to `y`, or the last rows miss the sheet.
        // With the default cell a row takes 90 + 20 + 12 = 122 pixels.
        sheet_height += (s.heading.empty() ? 0 : heading_height) + rows * (cell_height + label_height + margin);
    }

    OIIO::ImageBuf sheet(OIIO::ImageSpec(sheet_width, sheet_height, 4, OIIO::TypeDesc::FLOAT));
    const float background[] = {0.13f, 0.13f, 0.14f, 1};
    IBA::fill(sheet, background);
    int y = margin;
    if (!title.empty()) {
        Text(sheet, margin, y + 24, title, 22, 0.95f);
        y += title_height;
    }
    for (const Section& s : sections) {
        if (s.items.empty()) continue;
        if (!s.heading.empty()) {
            Text(sheet, margin, y + 18, s.heading, 16, 0.85f);
            y += heading_height;
        }
        for (size_t i = 0; i < s.items.size(); ++i) {
            const int column = static_cast<int>(i) % columns;
            // Moves down when a later row starts; the last row's height is added after the loop.
            // Seven items in 6 columns move once here and once there, matching the 2 rows
            // measured.
            if (i > 0 && column == 0) y += cell_height + label_height + margin;
            const int x = margin + column * (cell + margin);
            IBA::paste(sheet, x, y, 0, 0, Thumbnail(s.items[i].path, cell, cell_height));
            Text(sheet, x, y + cell_height + 15, s.items[i].label, 12, 0.75f);
        }
        y += cell_height + label_height + margin;
    }
    if (!sheet.write(output, OIIO::TypeDesc::UINT8)) throw std::runtime_error("cannot write '" + output + "'");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "contact-sheet: " << e.what() << "\n";
        return 1;
    }
}
