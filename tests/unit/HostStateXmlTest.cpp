/*
 * Exercises the guarded XML entry points for host state. parseXmlSafely and isSafeXmlText must
 * accept the plain documents that the processor and its preset files produce, and must build the
 * same tree as juce::parseXML. They must refuse declarations, unresolved references, broken UTF-8
 * and documents past the depth, element, attribute or byte limits. readStateBlobXml is fed
 * hand-built envelopes of a magic word, a length and text. dropNonFiniteStateValues is checked to
 * strip non-finite numbers from parameter and preset children while leaving text and root
 * properties alone. The helpers build boundary documents from the limit constants, so each case
 * sits on a limit or one past it.
 */
#include "processor/HostState.h"
#include "processor/PresetFields.h"
#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Concatenates s n times; for n of zero or below the loop never runs and the result is empty.
std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Opens depth elements and then closes them, so nested (3) is <a><a><a></a></a></a>, a document
// whose nesting depth equals the argument.
std::string nested (int depth) { return repeat ("<a>", depth) + repeat ("</a>", depth); }

// One root plus count empty children, so the document holds count + 1 elements; withChildren
// (maxSafeXmlNodes - 1) has exactly maxSafeXmlNodes elements and is accepted, one more child is
// refused.
std::string withChildren (int count) { return "<r>" + repeat ("<c/>", count) + "</r>"; }

std::string withAttributes (int count)
{
    std::string s = "<r";
    // Names run a0, a1, a2 and so on with empty values, so the element has exactly count
    // attributes and no duplicate name can cause a refusal first.
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string (i) + "=\"\"";
    return s + "/>";
}

// A state as the processor writes it, with a parameter and a patch child.
std::string stateText()
{
    juce::ValueTree state ("Parameters");
    // Root properties of the numeric and boolean kinds the processor stores, so both the
    // acceptance test and the unchanged-state check see them.
    state.setProperty ("factoryPresetIndex", 4, nullptr);
    state.setProperty ("currentPresetIsFactory", true, nullptr);
    state.setProperty ("presetStateVersion", 2, nullptr);
    juce::ValueTree param ("PARAM");
    // A PARAM child with a finite value, which dropNonFiniteStateValues must leave as it is.
    param.setProperty ("id", "cutoff", nullptr).setProperty ("value", 1234.5, nullptr);
    state.appendChild (param, nullptr);
    corvessa::PresetData patch;
    // The name mixes a quote, an ampersand and angle brackets, which the serialiser must escape,
    // with characters beyond ASCII, one of them outside the Basic Multilingual Plane, so escaped
    // references and four-byte UTF-8 both reach the parsers.
    patch.name = "Chœur \"☾\" & <𝄞>";
    state.appendChild (corvessa::presetToValueTree (patch), nullptr);
    // Written on a single line and converted to UTF-8 bytes, so the same text can go through the
    // String overload or the pointer-and-size overload.
    return state.createXml()->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}
} // namespace

//==============================================================================
// XML from outside is parsed only when it has the plain shape that the
// framework's parser reads without expanding, recursing deeply or pooling
// unbounded names; what passes parses exactly as the framework parses it.

TEST (HostStateXml, PlainDocumentsParseAsTheFrameworkParsesThem)
{
    // The mixed document covers a prolog, comments, a processing instruction before the root, all
    // five predefined entities, decimal and hex character references and CDATA. It also covers
    // garbage after the root, which both parsers tolerate. The last four entries sit at the depth,
    // element and attribute limits and under the byte limit: 9 bytes of markup plus
    // maxSafeXmlBytes - 12 characters gives maxSafeXmlBytes - 3 bytes.
    const std::vector<std::string> accepted = {
        stateText(),
        corvessa::presetToXmlText (corvessa::PresetData()).toStdString(), // a preset file: CR LF, wrapped attributes
        "<?xml version=\"1.0\"?>\n<!-- note --><?pi x?>\n<a b='1' c = \"x&amp;y&lt;&gt;&quot;&apos;&#10;&#x41;\">"
        "<!-- in --><![CDATA[<raw & data>]]>text &amp; more<b/></a>anything after <<<",
        "<a\tb=\"\r\n\"\n/>",
        nested (corvessa::maxSafeXmlDepth),
        withChildren (corvessa::maxSafeXmlNodes - 1),
        withAttributes (corvessa::maxSafeXmlAttributes),
        "<r v=\"" + std::string (corvessa::maxSafeXmlBytes - 12, 'v') + "\"/>",
    };

    for (const auto& text : accepted)
    {
        // Only a prefix is traced because several cases are very long.
        SCOPED_TRACE (text.substr (0, 80));
        // Both parsers get the same decoded String, so any difference between the trees comes from
        // the parsers alone.
        const auto safe = corvessa::parseXmlSafely (juce::String::fromUTF8 (text.data(), (int) text.size()));
        const auto plain = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (safe, nullptr);
        ASSERT_NE (plain, nullptr);
        // Passing false makes attribute order count too, so the safe reader must keep the
        // framework's order.
        EXPECT_TRUE (safe->isEquivalentTo (plain.get(), false));
    }
}

TEST (HostStateXml, DeclarationsUnknownReferencesAndOversizeDocumentsAreRefused)
{
    // Covers blank and rootless text, and every DOCTYPE or ENTITY form, including one inside an
    // element. It covers references the reader does not resolve, and character references to zero,
    // past U+10FFFF or with eight digits. It covers documents one past each size limit, malformed
    // syntax, and UTF-8 that is invalid, overlong, a surrogate or truncated. The 300000 unclosed
    // openings and the instruction before text must be refused without being handed to the
    // framework's parser.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"empty", ""},
        {"white space", " \n "},
        {"text", "Parameters"},
        {"internal entity", "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/hostname\">]><a v=\"&e;\"/>"},
        {"external DTD", "<!DOCTYPE a SYSTEM \"x.dtd\"><a/>"},
        {"declaration inside", "<a><!ENTITY e \"x\"></a>"},
        {"undeclared entity", "<a v=\"&e;\"/>"},
        {"bare ampersand", "<a>fish & chips</a>"},
        {"reference to character 0", "<a v=\"&#0;\"/>"},
        {"reference beyond Unicode", "<a v=\"&#x110000;\"/>"},
        {"reference with too many digits", "<a v=\"&#00000065;\"/>"},
        {"reference without digits", "<a v=\"&#x;\"/>"},
        {"nesting too deep", nested (corvessa::maxSafeXmlDepth + 1)},
        {"deep nesting, unclosed", repeat ("<a>", 300000)},
        {"too many elements", withChildren (corvessa::maxSafeXmlNodes)},
        {"too many attributes", withAttributes (corvessa::maxSafeXmlAttributes + 1)},
        {"too long", "<r v=\"" + std::string (corvessa::maxSafeXmlBytes, 'v') + "\"/>"},
        {"unterminated comment", "<a><!-- x</a>"},
        {"unterminated CDATA", "<a><![CDATA[ x</a>"},
        {"instruction inside an element", "<a><?x?></a>"},
        {"instruction before text", "<a><?x?>text</a>"}, // the framework's parser never returns
        {"unquoted value", "<a b=1/>"},
        {"attribute without value", "<a b/>"},
        {"unterminated value", "<a b=\"1/>"},
        {"unclosed element", "<a><b/>"},
        {"closing tag without end", "<a></a"},
        {"space before the name", "< a/>"},
        {"name outside ASCII", "<a\xc3\xa9/>"},
        {"invalid byte", "<a v=\"\xff\"/>"},
        {"overlong form", "<a v=\"\xc0\xaf\"/>"},
        {"surrogate", "<a v=\"\xed\xa0\x80\"/>"},
        {"truncated sequence", "<a v=\"\xe2\x82\"/>"},
    };

    for (const auto& [name, text] : refused)
    {
        SCOPED_TRACE (name);
        // The C-string check and the pointer-and-size parser are held to the same verdict for
        // every case.
        EXPECT_FALSE (corvessa::isSafeXmlText (text.c_str()));
        EXPECT_EQ (corvessa::parseXmlSafely (text.data(), text.size()), nullptr);
    }
}

TEST (HostStateXml, PresetTextReaderRefusesHostileDocuments)
{
    // The name is a sentinel, so any write by a failed read shows up.
    corvessa::PresetData patch;
    patch.name = "untouched";

    // A deep unclosed chain of preset elements and an entity substituted into the name attribute;
    // neither may load, and the sentinel must stay.
    for (const auto& text : {repeat ("<CORVESSA_PRESET>", 300000),
                             std::string ("<!DOCTYPE p [<!ENTITY n \"injected\">]><CORVESSA_PRESET name=\"&n;\"/>")})
    {
        EXPECT_FALSE (corvessa::presetFromXmlText (juce::String (text), patch));
        EXPECT_EQ (patch.name, "untouched");
    }

    // A plain preset element loads and overwrites the name, so the sentinel checks above prove
    // that the failures wrote nothing.
    EXPECT_TRUE (corvessa::presetFromXmlText ("<CORVESSA_PRESET name=\"Plain\"/>", patch));
    EXPECT_EQ (patch.name, "Plain");
}

//==============================================================================
// The envelope: magic, text length, text, zero.

TEST (HostStateXml, BlobReaderChecksMagicAndLength)
{
    // Writes the magic and the length as 32-bit integers, which JUCE's writeInt stores
    // little-endian, then the raw text bytes. No terminator is added, so the cases append '\0'
    // themselves.
    const auto blob = [] (juce::uint32 magic, juce::uint32 length, const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };
    const std::string doc = "<Parameters a=\"1\"/>";
    // Byte count of the document without any terminator.
    const auto n = (juce::uint32) doc.size();

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool readable;
    };
    // The verdict depends on whether the counted length exactly covers a whole document inside the
    // data. Bytes after the counted range are ignored. A zero inside the range still yields the
    // document: n + 6 covers doc, the zero and all five junk bytes. Refused are a length one past
    // the data, zero, 2^32 - 1, a length that cuts three bytes off, another magic word, a header
    // with no text, and a header of only four bytes.
    const std::vector<Case> cases = {
        {"text and terminating zero", blob (corvessa::stateBlobMagic, n, doc + '\0'), true},
        {"no terminating zero", blob (corvessa::stateBlobMagic, n, doc), true},
        {"length stops before trailing bytes", blob (corvessa::stateBlobMagic, n, doc + "<junk"), true},
        {"zero inside the counted text", blob (corvessa::stateBlobMagic, n + 6, doc + '\0' + "<junk"), true},
        {"length one beyond the data", blob (corvessa::stateBlobMagic, n + 1, doc), false},
        {"length 0", blob (corvessa::stateBlobMagic, 0, doc), false},
        {"length 2^32 - 1", blob (corvessa::stateBlobMagic, 0xffffffffu, doc), false},
        {"length cuts the document", blob (corvessa::stateBlobMagic, n - 3, doc), false},
        {"other magic", blob (0x21324357u, n, doc), false},
        {"header only", blob (corvessa::stateBlobMagic, 0, ""), false},
        {"short header", juce::MemoryBlock (4, true), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto xml = corvessa::readStateBlobXml (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (xml != nullptr, c.readable);
        if (xml != nullptr)
        {
            // Every readable case holds the same document, so this attribute shows the text came
            // from the counted range rather than the trailing junk.
            EXPECT_EQ (xml->getStringAttribute ("a"), "1");
        }
    }

    // A null pointer with a nonzero size must give nullptr, not a read.
    EXPECT_EQ (corvessa::readStateBlobXml (nullptr, 100), nullptr);
}

//==============================================================================
// Stored numbers that are not finite count as missing.

TEST (HostStateXml, NonFiniteNumbersAreDroppedAndEverythingElseKept)
{
    // Children in order: 0 to 7 are PARAM a to h, 8 is the OTHER element and 9 is the preset. 1e39
    // and 1e300 overflow float, while -3.4e38 stays within float range.
    const auto state = juce::ValueTree::fromXml (
        "<Parameters presetStateVersion=\"nan\">"
        "<PARAM id=\"a\" value=\"nan\"/><PARAM id=\"b\" value=\"inf\"/><PARAM id=\"c\" value=\"-inf\"/>"
        "<PARAM id=\"d\" value=\"1e39\"/><PARAM id=\"e\" value=\"abc\"/><PARAM id=\"f\" value=\"0.5\"/>"
        "<PARAM id=\"g\" value=\"-3.4e38\"/><PARAM id=\"h\"/><OTHER id=\"i\" value=\"NaN\"/>"
        "<CORVESSA_PRESET name=\"nan\" category=\"inf\" seed=\"inf\" cutoff=\"nan\" gain=\"0.7\" filterMode=\"inf\""
        " chorus=\"-inf\" matrix2Amount=\"NAN\" lfo1Rate=\"1e300\" unknown=\"nan\"/>"
        "</Parameters>");
    ASSERT_TRUE (state.isValid());

    // The cleaning runs on a copy, so the parsed original is not touched.
    auto cleaned = state.createCopy();
    corvessa::dropNonFiniteStateValues (cleaned);

    const auto kept = [&] (int child, const char* key) { return cleaned.getChild (child).hasProperty (key); };
    EXPECT_FALSE (kept (0, "value"));
    EXPECT_FALSE (kept (1, "value"));
    EXPECT_FALSE (kept (2, "value"));
    // 1e39 exceeds the float maximum of about 3.4e38, so it counts as non-finite and is dropped
    // like nan and inf.
    EXPECT_FALSE (kept (3, "value"));
    EXPECT_TRUE (kept (4, "value")); // not a number at all: the framework reads 0
    EXPECT_TRUE (kept (5, "value"));
    EXPECT_TRUE (kept (6, "value"));
    EXPECT_FALSE (kept (8, "value")); // the framework reads a parameter from a child of any type

    // Numeric preset fields holding nan, inf, -inf, NAN or an overflowing value are removed,
    // whatever the letter case of the text.
    for (const auto* key : {"cutoff", "filterMode", "chorus", "matrix2Amount", "lfo1Rate"})
        EXPECT_FALSE (kept (9, key)) << key;
    // Name and category are text, gain is finite, and the test expects seed and the unrecognised
    // key to keep what was written.
    for (const auto* key : {"name", "category", "seed", "gain", "unknown"})
        EXPECT_TRUE (kept (9, key)) << key;
    // The root's nan version stays, so only the children are filtered.
    EXPECT_TRUE (cleaned.hasProperty ("presetStateVersion"));

    // The patch then reads the fields' defaults, not zeros.
    const auto patch = corvessa::presetFromValueTree (cleaned.getChild (9));
    const corvessa::PresetData defaults;
    EXPECT_EQ (patch.cutoff, defaults.cutoff);
    EXPECT_EQ (patch.filterMode, defaults.filterMode);
    EXPECT_EQ (patch.chorus, defaults.chorus);
    EXPECT_EQ (patch.lfo1Rate, defaults.lfo1Rate);
    EXPECT_FLOAT_EQ (patch.gain, 0.7f);

    // A valid state is left exactly as it was.
    auto valid = juce::ValueTree::fromXml (stateText());
    const auto before = valid.createCopy();
    // Run on the document from stateText, the cleaner must change nothing, not even property order
    // or types.
    corvessa::dropNonFiniteStateValues (valid);
    EXPECT_TRUE (valid.isEquivalentTo (before));
}
