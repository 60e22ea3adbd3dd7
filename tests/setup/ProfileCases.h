// Tricky profile files and the values the Windows profile reader gives for them (as observed with
// Wine's GetPrivateProfileStringA and a 1024-byte buffer).
#pragma once

#include <string>
#include <vector>

namespace setup_test {

// A file to be written byte for byte: line ends, a missing last newline and the byte order mark
// are part of what is tested.
struct ProfileFile {
    const char* szName;
    // A std::string and not a literal, because the long values are put together at run time.
    std::string szText;
};

// One lookup and its answer. Several queries may share a file.
struct ProfileQuery {
    const char* szFile; // one of ProfileFiles(), or a file that does not exist
    const char* szSection;
    // May be empty: a line that begins with the equals sign, such as "=noname", is found under the
    // empty key.
    const char* szKey;
    // An empty text stands alike for a missing file, section or key and for an entry without a
    // value.
    std::string szExpected;
};

inline const std::vector<ProfileFile>& ProfileFiles() {
    // The long values lie around the limit of a 1024-byte buffer, which holds 1023 characters and
    // the closing zero: 1100 are cut, 1023 just fit. In the byte order mark the bracket ends the
    // last hex escape; a hex digit in its place would be drawn into it.
    static const std::vector<ProfileFile> aFiles{
        {"case_and_blanks.ini", "[General]\r\n  SETUP  =  a.exe  \r\n\tKey Two\t=\tv 2\t\r\n"},
        {"section_blanks.ini", "[ Spaced ]\n k = 1\n[Other]   \nk=2\n"},
        {"quotes.ini", "[q]\ndouble=\"a b\"\nsingle='c d'\nmixed=\"e'\nlone=\"\nempty=\"\"\n"
                       "inner=a\"b\"\nspaced= \" x \" \nhalf=\"open\n"},
        {"comments.ini", "; a comment\n[c]\n;Setup=hidden\nSetup=v ; kept\n# hash=1\nhash=2\n"
                         "[d] ; trailing\nk=1\n"},
        {"duplicates.ini",
         "[dup]\nk=first\nk=second\n[other]\nk=o\n[DUP]\nk=third\nj=second-only\n"},
        {"lf_no_final_newline.ini", "[e]\nk=first\nlast=end"},
        {"crlf_no_final_newline.ini", "[e]\r\nk=first\r\nlast=end"},
        {"no_equals.ini", "[n]\nk\nk=after\n=noname\nsp ace=1\n"},
        {"odd_sections.ini", "[p]\n[u\nk=1\n[v]]\nk=2\nk=0\n[w]x\nk=3\n"},
        {"before_sections.ini", "k=0\n[s]\n\n   \nk=1\n"},
        {"long_values.ini", "[l]\nk=" + std::string(1100, 'x') + "\nq=\"" + std::string(1100, 'y') +
                                "\"\nexact=" + std::string(1023, 'z') + "\n"},
        {"utf8_bom.ini", "\xEF\xBB\xBF[b]\nk=1\n"},
        {"equals_in_value.ini", "[e]\nk=a=b\nt=\t\n"},
    };
    return aFiles;
}

inline const std::vector<ProfileQuery>& ProfileQueries() {
    // Among the less obvious rules, the first section of a name hides later ones, so "j" in the
    // second "[DUP]" is not found. A line without an equals sign is a key with an empty value and
    // hides a later "k=after". "[u" lacks its bracket and opens no section, so the "k=1" below it
    // belongs to "p", while "[v]]" is named "v]". One matching outer pair of quotes is removed,
    // and before the cut: "q" gives 1023 characters y and no quote.
    static const std::vector<ProfileQuery> aQueries{
        {"case_and_blanks.ini", "general", "Setup", "a.exe"},
        {"case_and_blanks.ini", "GENERAL", "key two", "v 2"},
        {"case_and_blanks.ini", "General", "Missing", ""},
        {"case_and_blanks.ini", "Missing", "Setup", ""},
        {"section_blanks.ini", "Spaced", "k", "1"},
        {"section_blanks.ini", "Other", "k", "2"},
        {"quotes.ini", "q", "double", "a b"},
        {"quotes.ini", "q", "single", "c d"},
        {"quotes.ini", "q", "mixed", "\"e'"},
        {"quotes.ini", "q", "lone", "\""},
        {"quotes.ini", "q", "empty", ""},
        {"quotes.ini", "q", "inner", "a\"b\""},
        {"quotes.ini", "q", "spaced", " x "},
        {"quotes.ini", "q", "half", "\"open"},
        {"comments.ini", "c", "Setup", "v ; kept"},
        {"comments.ini", "c", ";Setup", "hidden"},
        {"comments.ini", "c", "hash", "2"},
        {"comments.ini", "c", "# hash", "1"},
        {"comments.ini", "d", "k", "1"},
        {"duplicates.ini", "dup", "k", "first"},
        {"duplicates.ini", "dup", "j", ""},
        {"duplicates.ini", "other", "k", "o"},
        {"lf_no_final_newline.ini", "e", "last", "end"},
        {"crlf_no_final_newline.ini", "e", "k", "first"},
        {"crlf_no_final_newline.ini", "e", "last", "end"},
        {"no_equals.ini", "n", "k", ""},
        {"no_equals.ini", "n", "", "noname"},
        {"no_equals.ini", "n", "sp ace", "1"},
        {"odd_sections.ini", "u", "k", ""},
        {"odd_sections.ini", "p", "k", "1"},
        {"odd_sections.ini", "p", "[u", ""},
        {"odd_sections.ini", "v]", "k", "2"},
        {"odd_sections.ini", "v", "k", ""},
        {"odd_sections.ini", "w", "k", "3"},
        {"before_sections.ini", "s", "k", "1"},
        {"long_values.ini", "l", "k", std::string(1023, 'x')},
        {"long_values.ini", "l", "q", std::string(1023, 'y')},
        {"long_values.ini", "l", "exact", std::string(1023, 'z')},
        {"utf8_bom.ini", "b", "k", "1"},
        {"equals_in_value.ini", "e", "k", "a=b"},
        {"equals_in_value.ini", "e", "t", ""},
        {"missing.ini", "General", "Setup", ""},
    };
    return aQueries;
}

} // namespace setup_test
