#pragma once
// Unicode properties the debug text form needs to decide which characters it escapes. The
// tables are generated from the Unicode character database by gen_unicode_tables.py.

namespace npu::base::unicode {

// False for the categories Cc, Cf, Cs, Co, Cn (unassigned), Zl, Zp, and Zs other than the
// space, and for values beyond U+10FFFF.
bool is_printable(char32_t c);

// True for code points from U+0300 on with the Grapheme_Extend property (combining marks).
bool is_grapheme_extend(char32_t c);

}  // namespace npu::base::unicode
