/*
 * Supplies fixed word lists, each under a name, for languages, sides, sizes and states. They are
 * plain data built on the first call and shared by all callers after it.
 */
#include "archive/names/vocabularies.h"

namespace zond {

// Returns a reference to one list that lives until the program ends, so callers may hold on to it
// without copying. The first call builds it, and the language makes that initialization happen
// once even when several threads arrive together.
const std::vector<Vocabulary>& BuiltInVocabularies() {
  // Each entry is a name followed by its words. The lists overlap: "down" is both a side and a
  // state, "full" a size and a state, "lo" and "hi" are languages and sizes, so whoever joins
  // lists must expect duplicates. The words are not in sorted order, which rules out a binary
  // search over them as they stand. Letters are lower case throughout, regions included ("en_us"),
  // and sizes are text, not numbers; a new word should keep to both.
  static const std::vector<Vocabulary> vocabularies = {
      {"languages",
       {// ISO 639-1
        "aa", "ab", "af", "ak", "am", "an", "ar", "as", "av", "ay", "az", "ba", "be", "bg", "bh",
        "bi", "bm", "bn", "bo", "br", "bs", "ca", "ce", "ch", "co", "cr", "cs", "cu", "cv", "cy",
        "da", "de", "dv", "dz", "ee", "el", "en", "eo", "es", "et", "eu", "fa", "ff", "fi", "fj",
        "fo", "fr", "fy", "ga", "gd", "gl", "gn", "gu", "gv", "ha", "he", "hi", "ho", "hr", "ht",
        "hu", "hy", "hz", "ia", "id", "ie", "ig", "ii", "ik", "io", "is", "it", "iu", "ja", "jv",
        "ka", "kg", "ki", "kj", "kk", "kl", "km", "kn", "ko", "kr", "ks", "ku", "kv", "kw", "ky",
        "la", "lb", "lg", "li", "ln", "lo", "lt", "lu", "lv", "mg", "mh", "mi", "mk", "ml", "mn",
        "mr", "ms", "mt", "my", "na", "nb", "nd", "ne", "ng", "nl", "nn", "no", "nr", "nv", "ny",
        "oc", "oj", "om", "or", "os", "pa", "pi", "pl", "ps", "pt", "qu", "rm", "rn", "ro", "ru",
        "rw", "sa", "sc", "sd", "se", "sg", "si", "sk", "sl", "sm", "sn", "so", "sq", "sr", "ss",
        "st", "su", "sv", "sw", "ta", "te", "tg", "th", "ti", "tk", "tl", "tn", "to", "tr", "ts",
        "tt", "tw", "ty", "ug", "uk", "ur", "uz", "ve", "vi", "vo", "wa", "wo", "xh", "yi", "yo",
        "za", "zh", "zu",
        // ISO 639-2/3 codes that translations use where 639-1 has none
        "ast", "fil", "fur", "grc", "hsb", "jbo", "ang", "csb", "crh", "ckb", "kab", "ltg", "mai",
        "nds", "sat", "sco", "szl", "tlh", "tok", "yue",
        // the usual language_REGION forms
        "ar_eg", "ca_es", "de_at", "de_ch", "de_de", "en_au", "en_ca", "en_gb", "en_us", "es_ar",
        "es_es", "es_mx", "fr_ca", "fr_fr", "it_it", "ja_jp", "ko_kr", "nl_nl", "pl_pl", "pt_br",
        "pt_pt", "ru_ru", "sr_latn", "sv_se", "zh_cn", "zh_hk", "zh_tw", "ca_valencia", "sr@latin",
        "sr@ijekavian", "sr@ijekavianlatin", "ca@valencia", "el_gr", "cs_cz", "hu_hu", "tr_tr"}},
      {"sides",
       {"n", "ne", "e", "se", "s", "sw", "w", "nw", "north", "northeast", "east", "southeast",
        "south", "southwest", "west", "northwest", "left", "right", "up", "down", "top", "bottom",
        "front", "back", "l", "r", "lt", "rt", "in", "out", "inner", "outer", "begin", "middle",
        "end", "start", "center", "centre", "mid", "horizontal", "vertical", "h", "v"}},
      {"sizes",
       {"tiny", "small", "medium", "large", "big", "huge", "little", "mini", "short", "long",
        "xs", "sm", "md", "lg", "xl", "xxl", "lo", "hi", "low", "high", "half", "full", "8",
        "12", "14", "16", "20", "22", "24", "25", "30", "32", "36", "40", "48", "50", "60", "64",
        "72", "96", "100", "128", "150", "192", "200", "256", "300", "512", "1024", "2048"}},
      {"states",
       {"normal", "active", "inactive", "hover", "over", "pressed", "down", "disabled",
        "enabled", "selected", "focus", "focused", "checked", "unchecked", "on", "off", "open",
        "closed", "locked", "unlocked", "default", "highlight", "highlighted", "empty", "full",
        "idle", "busy"}},
  };
  return vocabularies;
}

}  // namespace zond
