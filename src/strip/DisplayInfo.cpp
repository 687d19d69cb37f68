/*
 * Builds the texts that describe a display and scores how well a rectangle fits it. Both labels
 * take their size part from sizeText, so they show lengths alike.
 */
#include "strip/DisplayInfo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Localization.hpp"

namespace sliverine {

namespace {

/// The whole-point part of a length, as decimal text, without converting to an integer type.
std::string integerPartText(double v) {
    if (!std::isfinite(v)) return "0";
    double t = std::trunc(v);
    if (t == 0) t = 0;  // no "-0"
    // Large enough for any finite double, which has at most 309 digits before the point, plus a
    // sign and the terminator.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", t);
    return buf;
}

}  // namespace

std::string DisplayInfo::sizeText() const {
    return integerPartText(frame.width()) + " \u00D7 " + integerPartText(frame.height());
}

std::string DisplayInfo::fullLabel() const {
    std::string label = name;
    if (isPrimary) label += ", " + platform::localized("Main display");
    label += ", " + sizeText();
    return label;
}

std::string DisplayInfo::shortLabel() const {
    if (isPrimary) return platform::localizedFormat("Main display · %@", sizeText());
    return sizeText();
}

std::pair<double, double> DisplayInfo::fitScore(const platform::Rect& r) const {
    const platform::Rect common = r.intersection(frame);
    const double overlap = common.isNull() ? 0 : common.width() * common.height();
    // Zero while the centre is within the frame's horizontal range, else the distance to the
    // nearer edge: a frame from 0 to 100 and a centre at 130 give 30.
    const double dx = std::max({0.0, frame.minX() - r.midX(), r.midX() - frame.maxX()});
    const double dy = std::max({0.0, frame.minY() - r.midY(), r.midY() - frame.maxY()});
    return {overlap, -(dx * dx + dy * dy)};
}

}  // namespace sliverine
