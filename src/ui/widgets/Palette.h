#pragma once

#include <QColor>

// The design tokens. The style sheets in resources/theme name them as "@bg", "@surfaceRaised", …
// (Theme fills in the colours); nothing else hard-codes a colour.
namespace quolm::ui::palette {

inline const QColor bg{0x0E, 0x10, 0x14};
inline const QColor surface{0x16, 0x1A, 0x21};
inline const QColor surfaceRaised{0x1E, 0x23, 0x2C};
inline const QColor border{0x2A, 0x30, 0x3B};
inline const QColor text{0xE9, 0xEC, 0xF1};
inline const QColor textMuted{0x9A, 0xA3, 0xB2};
inline const QColor accent{0xFF, 0x6B, 0x3D};
inline const QColor accentHover{0xFF, 0x84, 0x59};
inline const QColor success{0x36, 0xC9, 0x8E};
inline const QColor warning{0xF2, 0xB3, 0x3D};
inline const QColor danger{0xF0, 0x52, 0x4F};
inline const QColor info{0x4D, 0xA3, 0xFF};

struct Token {
    const char *name;
    const QColor &colour;
};

// Every token above by its name.
inline const Token tokens[] = {
    {"bg", bg},
    {"surface", surface},
    {"surfaceRaised", surfaceRaised},
    {"border", border},
    {"text", text},
    {"textMuted", textMuted},
    {"accent", accent},
    {"accentHover", accentHover},
    {"success", success},
    {"warning", warning},
    {"danger", danger},
    {"info", info},
};

} // namespace quolm::ui::palette
