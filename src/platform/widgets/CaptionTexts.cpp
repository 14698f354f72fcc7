/*
 * Turns the caption's three texts into the joined window title and into styled runs for drawing,
 * and measures or shortens those runs to a pixel width. Title and runs go through the same part
 * order and the same visibility test, so they agree on which parts appear. Fitting starts from the
 * full runs, gives up the company run if they are too wide, and only then cuts with an ellipsis.
 */
#include "CaptionTexts.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

// FitCaptionRuns looks for the company only in the first run, so Company has to stay in front.
constexpr std::array kOrder{CaptionPart::Company, CaptionPart::AppName, CaptionPart::Caption};

bool shown(const CaptionText& part) {
    return part.visible && !part.text.isEmpty();
}

int runWidth(const CaptionRun& run, const CaptionFonts& fonts) {
    return QFontMetrics(fonts[run.part]).horizontalAdvance(run.text);
}

} // namespace

CaptionFonts::CaptionFonts(const QFont& base)
    : fonts{base, base, base} {
    fonts[static_cast<int>(CaptionPart::Company)].setBold(true);
    fonts[static_cast<int>(CaptionPart::Company)].setItalic(true);
    fonts[static_cast<int>(CaptionPart::AppName)].setBold(true);
}

QString ComposeCaptionTitle(const CaptionTexts& texts) {
    QStringList shownParts;
    for (CaptionPart part : kOrder)
        if (shown(texts[part]))
            shownParts.append(texts[part].text);
    return shownParts.join(u' ');
}

QList<CaptionRun> CaptionRuns(const CaptionTexts& texts) {
    QList<CaptionRun> runs;
    for (CaptionPart part : kOrder) {
        // Leaving out empty texts also keeps back() below valid: each run in the list has at least
        // one character.
        if (!shown(texts[part]))
            continue;
        // The company text brings its own trailing blank; a second one would only widen the gap.
        if (!runs.isEmpty() && !runs.last().text.back().isSpace())
            runs.last().text += u' ';
        runs.append({part, texts[part].text});
    }
    return runs;
}

int CaptionRunsWidth(const QList<CaptionRun>& runs, const CaptionFonts& fonts) {
    int width = 0;
    for (const CaptionRun& run : runs)
        width += runWidth(run, fonts);
    return width;
}

QList<CaptionRun> FitCaptionRuns(const CaptionTexts& texts, const CaptionFonts& fonts, int width) {
    QList<CaptionRun> runs = CaptionRuns(texts);
    if (CaptionRunsWidth(runs, fonts) <= width)
        return runs;
    // The blank between company and next part belongs to the company run, so it goes too and the
    // rest starts at its own first character.
    if (!runs.isEmpty() && runs.first().part == CaptionPart::Company)
        runs.removeFirst();
    if (CaptionRunsWidth(runs, fonts) <= width)
        return runs;

    // Cut the rest at its end: whole runs while they fit, then the first that does not, cut
    // to the room left. When that room cannot hold even an ellipsis, the run before is cut.
    QList<CaptionRun> fitted;
    int room = width;
    for (const CaptionRun& run : runs) {
        const int needed = runWidth(run, fonts);
        if (needed <= room) {
            fitted.append(run);
            room -= needed;
            continue;
        }
        const QString cut =
            QFontMetrics(fonts[run.part]).elidedText(run.text, Qt::ElideRight, room);
        if (!cut.isEmpty()) {
            fitted.append({run.part, cut});
        } else if (!fitted.isEmpty()) {
            CaptionRun& before = fitted.last();
            // The run before was already taken off room, so its width is added back: with 3 left
            // and a run of 60 it may use 63. The ellipsis added to its text marks the cut even if
            // the run itself would fit whole.
            const int beforeRoom = room + runWidth(before, fonts);
            before.text = QFontMetrics(fonts[before.part])
                              .elidedText(before.text + u'\u2026', Qt::ElideRight, beforeRoom);
            if (before.text.isEmpty())
                fitted.removeLast();
        }
        break;
    }
    return fitted;
}
