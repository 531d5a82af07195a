/*
 * Paints the startup guide with QPainter, so no picture files are loaded. firstTimePage brings the
 * page number into range, fetches its words from pageText and draws the top bar; the last page
 * then gets its link bands and returns early, while the others get an illustration beside wrapped
 * text. Each call paints a new pixmap and keeps no state between calls. A QGuiApplication must
 * exist before the first call, because QPixmap needs one.
 */
#include "dialogs/first_time_pages.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

// The pictures speak for the guide, so they share its translation context.
QString tr(const char* text) { return QCoreApplication::translate("KVFirstTimeUI", text); }

// The window's theme (resources/qss): base, panel, well, field, text, accent.
const QColor kBase(68, 73, 77);
const QColor kPanel(56, 60, 63);
const QColor kWell(45, 48, 49);
const QColor kField(40, 40, 40);
const QColor kText(221, 221, 221);
const QColor kAccent(70, 130, 180);
// The mark colours the editor draws in its Trimap view.
const QColor kKeepGreen(60, 180, 60);
const QColor kCutRed(200, 50, 50);
const QColor kComputeBlue(60, 110, 230);

// The heading goes into the top bar in capitals. The lines are joined with blanks and wrapped
// again when drawn, so their breaks here don't show on the page.
struct PageText {
    QString heading;
    QString title;
    QStringList lines;
};

// Page numbers run one ahead of step numbers because page 1 is the title page: page 2 returns Step
// 1 and page 6 Step 5. The default case serves page 1, the only other number firstTimePage lets
// through.
PageText pageText(int page) {
    switch (page) {
    case 2:
        return {tr("Step 1"),
                tr("Outline the subject with the COMPUTE brush"),
                {tr("Paint a band over every edge of the subject: hair, fur, soft and"),
                 tr("see-through parts. Cover the edge, not the subject itself."),
                 tr("Use a wide brush where the edge is fuzzy, a narrow one where it is sharp.")}};
    case 3:
        return {tr("Step 2"),
                tr("Mark what to keep with the green KEEP fill"),
                {tr("Click inside the outline with the KEEP fill."),
                 tr("Everything green is kept exactly as it is in the photo.")}};
    case 4:
        return {tr("Step 3"),
                tr("Mark what to cut with the red CUT fill"),
                {tr("Click outside the outline with the CUT fill."), tr("Everything red becomes fully transparent.")}};
    case 5:
        return {tr("Step 4"),
                tr("Press COMPUTE MASK"),
                {tr("The mask is computed from your trimap: the blue band is"),
                 tr("resolved into soft, exact edges. Check the result in the"),
                 tr("Keep and Cut views against a checkerboard or a colour.")}};
    case 6:
        return {tr("Step 5"),
                tr("Refine the mask"),
                {tr("Touch up with the brush and fill tools, adjust the mask levels,"),
                 tr("and recover the foreground colours where the background shines through."),
                 tr("Undo and redo are always at hand.")}};
    case 7: return {tr("Done"), tr("Press OK to return to your image"), {tr("Learn more:")}};
    default:
        return {
            tr("Getting started"),
            tr("Cut out any subject in five steps"),
            {tr("Outline, keep, cut, compute, refine."), tr("Press Next to see how, or Skip to start right away.")}};
    }
}

QFont sized(int pixels, bool bold) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A stylised subject: a head-and-shoulders silhouette in the picture area.
QPainterPath subjectShape(const QRectF& area) {
    // For the 300 x 380 area of a page, starting at (450, 120), the head is an ellipse 96 wide
    // centred at x 600. The shoulders start at 62% of the height and are 50% tall, so they run 12%
    // past the bottom; the clip cuts that off, which leaves rounded corners at the top only.
    const QPointF centre = area.center();
    QPainterPath path;
    path.addEllipse(QPointF(centre.x(), area.top() + area.height() * 0.38), area.width() * 0.16, area.height() * 0.22);
    QPainterPath shoulders;
    shoulders.addRoundedRect(QRectF(centre.x() - area.width() * 0.33, area.top() + area.height() * 0.62,
                                    area.width() * 0.66, area.height() * 0.5),
                             40, 40);
    path = path.united(shoulders);
    QPainterPath clip;
    clip.addRect(area);
    return path.intersected(clip);
}

// The illustration of a page: the trimap as it stands after that step.
void paintIllustration(QPainter& painter, int page, const QRectF& area) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kField);
    painter.drawRoundedRect(area, 6, 6);
    const QPainterPath subject = subjectShape(area.adjusted(10, 10, -10, -10));
    // The stages build on each other: page 3 adds the green fill, page 4 the red surround, and
    // from page 5 the mask replaces the trimap colours. Pages 1 and 2 show a grey subject with the
    // blue band alone.
    const bool keepFilled = page >= 3;
    const bool cutFilled = page >= 4;
    const bool computed = page >= 5;
    if (computed) {
        // A computed mask: the subject on a checkerboard.
        const int cell = 12;
        // The 12 pixel cells don't divide the 320 x 400 area evenly: 27 columns reach 4 pixels too
        // far and 34 rows 8. The clip cuts this overhang and leaves a 2 pixel rim of the dark
        // panel.
        painter.setClipRect(area.adjusted(2, 2, -2, -2));
        for (int y = int(area.top()); y < area.bottom(); y += cell)
            for (int x = int(area.left()); x < area.right(); x += cell)
                painter.fillRect(QRect(x, y, cell, cell),
                                 ((x / cell + y / cell) % 2) ? QColor(150, 150, 150) : QColor(110, 110, 110));
        painter.setBrush(QColor(196, 150, 90));
        painter.drawPath(subject);
        painter.setClipping(false);
    } else {
        // Red fills the whole area first and the subject is drawn over it, so red is left only
        // around the subject. The blue outline comes last, unfilled, since a later fill would hide
        // part of its width.
        if (cutFilled) {
            painter.setBrush(kCutRed);
            painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), 5, 5);
        }
        painter.setBrush(keepFilled ? kKeepGreen : QColor(120, 120, 120));
        painter.drawPath(subject);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kComputeBlue, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(subject);
    }
    if (page == 6) {
        // A brush touch-up circle.
        painter.setPen(QPen(kText, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(area.center().x() + area.width() * 0.16, area.top() + area.height() * 0.3), 22, 22);
    }
    painter.restore();
}

void paintStepDots(QPainter& painter, int page) {
    const int steps = 5;
    for (int i = 0; i < steps; ++i) {
        // Step s is page s + 1, so page 2 lights one dot (1 > 0) and page 6 all five. The last dot
        // ends at x 172, clear of the heading that starts at 210.
        const bool reached = page - 1 > i;
        painter.setPen(Qt::NoPen);
        painter.setBrush(reached ? kAccent : kWell);
        painter.drawEllipse(QPointF(60 + i * 26, 40), 8, 8);
    }
}

void paintLinkBands(QPainter& painter) {
    // (551 - 100) / 3 gives 150 by integer division, so the painted bands start at 112, 262 and
    // 412 and are 126 tall. KVFirstTimeUI::mousePressEvent splits the height the same way to tell
    // which band was pressed, so both must change together.
    const int bandHeight = (kFirstTimePageHeight - kFirstTimeLinksTop) / 3;
    const QStringList names{tr("User Guide"), tr("Tutorials"), tr("Video Tutorials")};
    const QStringList notes{tr("Every tool and command, explained."), tr("Worked examples from photo to cut-out."),
                            tr("Watch the workflow step by step.")};
    for (int i = 0; i < 3; ++i) {
        const QRectF band(kFirstTimeLinksLeft + 10, kFirstTimeLinksTop + i * bandHeight + 12, 700, bandHeight - 24);
        painter.setPen(QPen(kPanel, 1));
        painter.setBrush(kWell);
        painter.drawRoundedRect(band, 6, 6);
        painter.setPen(kAccent);
        painter.setFont(sized(30, true));
        painter.drawText(band.adjusted(30, 18, -30, 0), Qt::AlignLeft | Qt::AlignTop,
                         names[i] + QStringLiteral("  \u203A"));
        painter.setPen(kText);
        painter.setFont(sized(18, false));
        painter.drawText(band.adjusted(30, 0, -30, -22), Qt::AlignLeft | Qt::AlignBottom, notes[i]);
    }
}

}  // namespace

QPixmap firstTimePage(int page) {
    if (page < 1 || page > kFirstTimePageCount) page = 1;
    QPixmap pixmap(kFirstTimePageWidth, kFirstTimePageHeight);
    // Filled before the painter opens, because a new pixmap holds undefined pixels and Qt refuses
    // to fill one that is being painted on.
    pixmap.fill(kBase);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const PageText text = pageText(page);

    painter.fillRect(QRect(0, 0, kFirstTimePageWidth, 80), kPanel);
    if (page > 1 && page < kFirstTimePageCount) paintStepDots(painter, page);
    painter.setPen(kAccent);
    painter.setFont(sized(22, true));
    const int headingLeft = (page > 1 && page < kFirstTimePageCount) ? 210 : 50;
    painter.drawText(QRect(headingLeft, 0, 560, 80), Qt::AlignVCenter | Qt::AlignLeft, text.heading.toUpper());

    if (page == kFirstTimePageCount) {
        painter.setPen(kText);
        painter.setFont(sized(24, true));
        painter.drawText(QRect(360, 0, 420, 80), Qt::AlignVCenter | Qt::AlignRight, text.title);
        paintLinkBands(painter);
        return pixmap;
    }

    const QRectF picture(440, 110, 320, 400);
    paintIllustration(painter, page, picture);
    painter.setPen(kText);
    painter.setFont(sized(28, true));
    painter.drawText(QRect(50, 110, 360, 140), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text.title);
    painter.setFont(sized(17, false));
    painter.drawText(QRect(50, 270, 360, 240), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text.lines.join(' '));
    return pixmap;
}

QIcon firstTimeArrowIcon(bool forward) {
    QPixmap pixmap(34, 29);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kField, 1));
    painter.setBrush(kPanel);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 33, 28), 3, 3);
    // The two arrows mirror each other about the middle of the 34 pixel width: x 13 becomes 21 and
    // 22 becomes 12.
    QPolygonF arrow;
    if (forward) arrow << QPointF(13, 8) << QPointF(22, 14.5) << QPointF(13, 21);
    else arrow << QPointF(21, 8) << QPointF(12, 14.5) << QPointF(21, 21);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kText);
    painter.drawPolygon(arrow);
    return QIcon(pixmap);
}
