#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <array>

// The three texts of a drawn caption bar, each in its own style, and the rules that turn them
// into the window's title and into what the bar draws in a given width. Pure functions of their
// arguments; cheap (a few font measurements).
enum class CaptionPart { Company, AppName, Caption };

struct CaptionText {
    QString text;
    bool visible = true;
};

struct CaptionTexts {
    std::array<CaptionText, 3> parts; // indexed by CaptionPart

    CaptionText& operator[](CaptionPart part) { return parts[static_cast<int>(part)]; }
    const CaptionText& operator[](CaptionPart part) const { return parts[static_cast<int>(part)]; }
};

// One piece of the bar: a part's text as drawn, possibly cut with an ellipsis.
struct CaptionRun {
    CaptionPart part;
    QString text;

    bool operator==(const CaptionRun&) const = default;
};

// The fonts of the three parts, derived from the desktop's title font: company bold italic,
// application name bold, caption plain.
struct CaptionFonts {
    std::array<QFont, 3> fonts;

    explicit CaptionFonts(const QFont& base);
    const QFont& operator[](CaptionPart part) const { return fonts[static_cast<int>(part)]; }
};

// The title: the visible non-empty parts in order, joined by one blank.
QString ComposeCaptionTitle(const CaptionTexts& texts);

// What the bar reads, run by run: each visible non-empty part, with a blank at the end of the
// run before it unless that run ends in one already; so the runs put together are the title
// with no doubled blank.
QList<CaptionRun> CaptionRuns(const CaptionTexts& texts);

// The runs that fit in width pixels: all of them when they fit; else without the company text;
// else that rest cut at its end with an ellipsis. Empty when not even an ellipsis fits.
QList<CaptionRun> FitCaptionRuns(const CaptionTexts& texts, const CaptionFonts& fonts, int width);

// The width the runs take, each in its own font.
int CaptionRunsWidth(const QList<CaptionRun>& runs, const CaptionFonts& fonts);
