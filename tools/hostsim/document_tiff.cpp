/*
 * Stores a layered document as a multi-page TIFF through libtiff and reads it back. The layers
 * come first, bottom to top, as four-sample pages, followed by one grey page for each layer mask.
 * Each page's image description carries either the layer's flags and name or the index of the
 * layer a mask belongs to. Samples are rescaled on the way, since the host's 16-bit range differs
 * from the file's. Pages without such a description are read as ordinary layers.
 */
#include "tools/hostsim/document_tiff.h"

#include <tiffio.h>

#include <memory>
#include <sstream>

namespace hostsim {
namespace {

// Loading tells the two kinds of page apart by these prefixes, so neither may begin with the
// other.
constexpr const char* kLayerTag = "hostsim-layer";
constexpr const char* kMaskTag = "hostsim-mask";

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// 16-bit host samples run to 32768; the file uses the full 16-bit range.
uint16_t toFile(uint16_t v, int depth) { return depth == 16 ? uint16_t((uint32_t(v) * 65535u + 16384u) / 32768u) : v; }

// Half the divisor is added so that the division rounds. A host value of 16384 is written as 32768
// and comes back as 16384; from an 8-bit file, 255 becomes 32768. The largest product, 65535 times
// 32768, still fits in 32 bits.
uint16_t fromFile(uint32_t v, int fileBits, int depth) {
    if (depth == 16) return uint16_t(fileBits == 16 ? (v * 32768u + 32767u) / 65535u : (v * 32768u + 127u) / 255u);
    return uint16_t(fileBits == 16 ? (v * 255u + 32767u) / 65535u : v);
}

void writePage(TIFF* t, const Document& d, const std::string& description, int samples,
               const std::vector<const std::vector<uint16_t>*>& planes) {
    const int bits = d.depth == 16 ? 16 : 8;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(d.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(d.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    // RGB accounts for three samples, so the fourth has to be declared. Unassociated means that
    // the colours are not multiplied by the transparency.
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // One interleaved row: at 100 pixels, four samples and 16 bits it is 800 bytes.
    std::vector<uint8_t> row(size_t(d.width) * samples * (bits / 8));
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x)
            for (int s = 0; s < samples; ++s) {
                const uint16_t v = toFile((*planes[s])[size_t(y) * d.width + x], d.depth);
                const size_t at = size_t(x) * samples + s;
                if (bits == 16) reinterpret_cast<uint16_t*>(row.data())[at] = v;
                else row[at] = uint8_t(v);
            }
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    // Finishes this page and begins an empty one, which is why the tags are set anew for each
    // page.
    TIFFWriteDirectory(t);
}

// The name goes last because it may contain spaces; the parser takes the rest of the text as the
// name.
std::string layerDescription(const Layer& layer) {
    std::ostringstream out;
    out << kLayerTag << " background=" << layer.background << " locked=" << layer.transparencyLocked
        << " name=" << layer.name;
    return out.str();
}

bool parseLayerDescription(const std::string& text, Layer& layer) {
    if (text.rfind(kLayerTag, 0) != 0) return false;
    const size_t name = text.find(" name=");
    layer.background = text.find("background=1") != std::string::npos;
    layer.transparencyLocked = text.find("locked=1") != std::string::npos;
    // Skips the six characters of " name=". The first match is used, so a name that contains that
    // text itself comes back whole.
    layer.name = name == std::string::npos ? "Layer" : text.substr(name + 6);
    return true;
}

// Samples of one page as 16-bit host values, plane by plane.
bool readPage(TIFF* t, Document& d, std::vector<std::vector<uint16_t>>& planes, std::string* error) {
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1, config = PLANARCONFIG_CONTIG;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &config);
    if ((bits != 8 && bits != 16) || config != PLANARCONFIG_CONTIG || samples == 0 || width == 0 || height == 0) {
        if (error) *error = "only 8- or 16-bit interleaved TIFF pages are read";
        return false;
    }
    // Zero width means that no page has been read yet. The first page fixes size and depth for the
    // document; later pages must match the size, while another depth is converted by fromFile.
    if (d.width == 0) {
        d.width = int(width);
        d.height = int(height);
        d.depth = bits;
    }
    if (int(width) != d.width || int(height) != d.height) {
        if (error) *error = "pages of different sizes";
        return false;
    }
    planes.assign(samples, std::vector<uint16_t>(size_t(width) * height));
    std::vector<uint8_t> row(TIFFScanlineSize(t));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0) {
            if (error) *error = "unreadable TIFF row";
            return false;
        }
        for (uint32_t x = 0; x < width; ++x)
            for (uint16_t s = 0; s < samples; ++s) {
                const size_t at = size_t(x) * samples + s;
                const uint32_t v = bits == 16 ? reinterpret_cast<const uint16_t*>(row.data())[at] : row[at];
                planes[s][size_t(y) * width + x] = fromFile(v, bits, d.depth);
            }
    }
    return true;
}

}  // namespace

bool saveDocumentTiff(const Document& d, const std::string& path, std::string* error) {
    if (d.layers.empty() || d.width <= 0 || d.height <= 0) {
        if (error) *error = "the document has no layer";
        return false;
    }
    TiffFile t(TIFFOpen(path.c_str(), "w"));
    if (!t) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    for (const Layer& layer : d.layers)
        writePage(t.get(), d, layerDescription(layer), 4, {&layer.red, &layer.green, &layer.blue, &layer.transparency});
    // Masks are written after the last layer because loading attaches a mask only to a layer it
    // has already read.
    for (size_t i = 0; i < d.layers.size(); ++i)
        if (d.layers[i].hasMask())
            writePage(t.get(), d, std::string(kMaskTag) + " " + std::to_string(i), 1, {&d.layers[i].mask});
    return true;
}

bool loadDocumentTiff(const std::string& path, Document& d, std::string* error) {
    TiffFile t(TIFFOpen(path.c_str(), "r"));
    if (!t) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // Filled separately and moved into d at the end, so a failed load returns with the caller's
    // document unchanged.
    Document loaded;
    int page = 0;
    do {
        std::vector<std::vector<uint16_t>> planes;
        if (!readPage(t.get(), loaded, planes, error)) return false;
        char* text = nullptr;
        // The text belongs to libtiff and may go away with the next directory, so it is copied.
        const std::string description =
            TIFFGetField(t.get(), TIFFTAG_IMAGEDESCRIPTION, &text) && text ? std::string(text) : std::string();
        if (description.rfind(kMaskTag, 0) == 0) {
            // Skips the prefix and one space: "hostsim-mask 2" gives index 2.
            const size_t index = size_t(std::stoul(description.substr(std::string(kMaskTag).size() + 1)));
            if (index < loaded.layers.size()) loaded.layers[index].mask = planes[0];
            // In a do-while loop this jumps to the condition, so the next page is still read.
            continue;
        }
        Layer layer;
        if (!parseLayerDescription(description, layer)) layer.name = "Layer " + std::to_string(++page);
        // Pages of one or two samples are grey: the first sample fills all three colours and the
        // second, if present, is the transparency. With three or more it is RGB, and the fourth is
        // the transparency. Without that sample the layer is fully opaque.
        const bool grey = planes.size() < 3;
        layer.red = planes[0];
        layer.green = grey ? planes[0] : planes[1];
        layer.blue = grey ? planes[0] : planes[2];
        const size_t alpha = grey ? 1 : 3;
        layer.transparency =
            planes.size() > alpha ? planes[alpha] : std::vector<uint16_t>(planes[0].size(), loaded.fullValue());
        loaded.layers.push_back(std::move(layer));
    } while (TIFFReadDirectory(t.get()));
    if (loaded.layers.empty()) {
        if (error) *error = "no layer in " + path;
        return false;
    }
    // The file does not record the target, so the top layer is chosen.
    loaded.target = int(loaded.layers.size()) - 1;
    d = std::move(loaded);
    return true;
}

}  // namespace hostsim
