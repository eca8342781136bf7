/*
 * Turns a bank's PDF statement into a csv::Table by way of Poppler's positioned text boxes.
 * readStatement loads the document, gathers each page's words into lines with linesOf, and tests
 * each line against statementbills::isStatementHeader until one matches; before that, each line
 * becomes a single-cell record. After the header, columnOf puts every word into the column of the
 * nearest heading, and a line just below a row on the same page with no value-like cell is
 * appended to that row. When no header is found, the first bank name in the text decides whether
 * the file is refused or returned as plain lines.
 */
#include "import/pdfstatement.h"

#include "import/statementbills.h"

#include "platform/core/errors.h"

#include <QRegularExpression>

#include <poppler-document.h>
#include <poppler-page.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace pdfstatement {

namespace {

using namespace Qt::StringLiterals;

// Builds the error that every refusal throws: the file's name in quotes, then the reason.
platform::Error refused(const QString& name, const QString& reason)
{
    return platform::Error(u"不能导入: “"_s + name + u"”: "_s + reason);
}

// One Poppler text box: its trimmed text, its horizontal extent in page units, and the vertical
// centre and height that group words into lines.
struct Word {
    QString text;
    double left = 0;
    double right = 0;
    double middle = 0; // of its height
    double height = 0;
};

// Words sharing one line, sorted left to right once built. middle is the first word's middle and
// is not updated as words join; height is the tallest word's height; page is the zero-based page
// index.
struct Line {
    std::vector<Word> words;
    double middle = 0;
    double height = 0;
    int page = 0;

    QStringList texts() const
    {
        QStringList all;
        for (const Word& word : words)
            all.append(word.text);
        return all;
    }
};

// The page's words in reading order, grouped into lines: words whose middles lie within half a
// word's height of each other stand on one line.
std::vector<Line> linesOf(const poppler::page& page, int pageNumber)
{
    std::vector<Word> words;
    for (const poppler::text_box& box : page.text_list()) {
        const poppler::byte_array utf8 = box.text().to_utf8();
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
        const poppler::rectf place = box.bbox();
        // Blank boxes and boxes with a non-finite position are dropped, so the sort and the
        // distance tests below see only real numbers.
        if (text.isEmpty() || !std::isfinite(place.x()) || !std::isfinite(place.y()))
            continue;
        words.push_back({text, place.x(), place.x() + place.width(), place.y() + place.height() / 2, place.height()});
    }
    // Sorting by middle lets one pass group lines: a word starts a new line when its middle is
    // more than half the larger of its own height and the line's height away from the line's
    // middle. With a line at 100 of height 10, a word at 104 of height 8 joins (4 ≤ 5), and a word
    // at 106 starts a new line.
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.middle < b.middle; });
    std::vector<Line> lines;
    for (Word& word : words) {
        if (lines.empty() || std::abs(word.middle - lines.back().middle) > std::max(lines.back().height, word.height) / 2) {
            lines.push_back({{}, word.middle, word.height, pageNumber});
        }
        lines.back().height = std::max(lines.back().height, word.height);
        lines.back().words.push_back(std::move(word));
    }
    // Within each line, words are put in left-to-right order, the order in which cells are filled.
    for (Line& line : lines)
        std::sort(line.words.begin(), line.words.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
    return lines;
}

// The column whose heading is nearest to the word's middle across.
int columnOf(const Word& word, const std::vector<Word>& headings)
{
    // The distance is zero when the word's centre lies between a heading's left and right edges,
    // and otherwise the gap to the nearer edge; for a heading spanning 50–80, a centre at 90 is 10
    // away. Ties keep the earlier heading, and an empty list gives 0.
    const double across = (word.left + word.right) / 2;
    int best = 0;
    double nearest = std::numeric_limits<double>::max();
    for (int i = 0; i < int(headings.size()); ++i) {
        const Word& heading = headings[std::size_t(i)];
        const double distance = across < heading.left ? heading.left - across : across > heading.right ? across - heading.right : 0;
        if (distance < nearest) {
            nearest = distance;
            best = i;
        }
    }
    return best;
}

// Dates and amounts start with a digit or a sign; this test spots wrapped lines and decides which
// rows may take one.
bool startsLikeValue(const QString& cell)
{
    return !cell.isEmpty() && (cell.front().isDigit() || cell.front() == u'-' || cell.front() == u'+');
}

// The banks whose PDF statements are read; any other bank's is refused by name.
bool isKnownBank(const QString& bank)
{
    // A suffix test, so a captured name with extra characters before one of these still counts as
    // known.
    for (const QString& known : {u"招商银行"_s, u"中国银行"_s, u"农业银行"_s, u"交通银行"_s, u"工商银行"_s, u"建设银行"_s, u"中信银行"_s}) {
        if (bank.endsWith(known))
            return true;
    }
    return false;
}

} // namespace

bool isPdf(const QByteArray& bytes)
{
    // Readers accept a few bytes of junk before the mark; so does this.
    return bytes.left(1024).contains("%PDF-");
}

csv::Table readStatement(const QByteArray& bytes, const QString& name)
{
    // Poppler takes the length as an int, so larger inputs are refused before the cast.
    if (bytes.size() > std::numeric_limits<int>::max())
        throw refused(name, u"PDF 文件太大"_s);
    // The unique_ptr owns the document. A null result or zero pages means the bytes are not a PDF
    // that can be read.
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
    if (!document || document->pages() <= 0)
        throw refused(name, u"不是能读取的 PDF 文件, 文件可能已损坏"_s);
    if (document->is_locked())
        throw refused(name, u"PDF 文件设置了密码, 请先取消密码再导入"_s);

    std::vector<Line> lines;
    for (int p = 0; p < document->pages(); ++p) {
        // A page that Poppler cannot create is skipped, and the rest of the file is still read.
        const std::unique_ptr<poppler::page> page(document->create_page(p));
        if (!page)
            continue;
        std::vector<Line> pageLines = linesOf(*page, p);
        std::move(pageLines.begin(), pageLines.end(), std::back_inserter(lines));
        // The line count is checked after every page, so an oversized file is refused before all
        // of its pages are read.
        if (qint64(lines.size()) > csv::kLargestCellCount)
            throw refused(name, csv::tooManyCellsText());
    }
    if (lines.empty())
        throw refused(name, u"PDF 中没有文字(可能是扫描件)"_s);

    // Each record is its cells plus its 1-based line number in reading order across all pages.
    std::vector<std::pair<QStringList, int>> records;
    std::vector<Word> headings;
    QStringList headingTexts;
    int lineNumber = 0;
    // The last row's line, for text wrapped onto the next line.
    const Line* lastRow = nullptr;
    for (const Line& line : lines) {
        ++lineNumber;
        const QStringList texts = line.texts();
        // Until the header is found, a line's words are joined by spaces into one cell. The header
        // line keeps its words as separate cells, and their positions become the column headings.
        if (headings.empty()) {
            if (statementbills::isStatementHeader(texts)) {
                headings = line.words;
                headingTexts = texts;
                records.emplace_back(texts, lineNumber);
            } else {
                records.emplace_back(QStringList{texts.join(u' ')}, lineNumber);
            }
            continue;
        }
        // A line whose texts equal the header's adds no record.
        if (texts == headingTexts)
            continue; // the header again on a later page
        // There is one cell per heading; words that land in the same column are joined with a
        // space.
        QStringList cells(qsizetype(headings.size()));
        for (const Word& word : line.words) {
            QString& cell = cells[columnOf(word, headings)];
            cell = cell.isEmpty() ? word.text : cell + u' ' + word.text;
        }
        // A line without a date or an amount right below a row holds the rest of its wrapped text.
        const bool wrapped = lastRow && lastRow->page == line.page && std::none_of(cells.begin(), cells.end(), startsLikeValue)
                             && line.middle - lastRow->middle < 2 * std::max(line.height, lastRow->height);
        if (wrapped) {
            QStringList& previous = records.back().first;
            // Cells are appended without a space. lastRow moves down, so a further wrapped line
            // measures its gap from this line.
            for (qsizetype i = 0; i < cells.size() && i < previous.size(); ++i)
                previous[i] += cells.at(i);
            lastRow = &line;
            continue;
        }
        records.emplace_back(std::move(cells), lineNumber);
        const QStringList& added = records.back().first;
        // Only a row with a value-like cell can take wrapped text; a note line between rows resets
        // lastRow, so the text under it starts its own record.
        lastRow = std::any_of(added.begin(), added.end(), startsLikeValue) ? &line : nullptr;
    }
    if (headings.empty()) {
        // No table of a known layout: a bank not read here is refused by its name.
        static const QRegularExpression bankName(u"([\\p{Han}]{2,8}银行)"_s);
        for (const Line& line : lines) {
            // Words are joined with nothing between them, so a name split across several boxes
            // still matches.
            const QRegularExpressionMatch match = bankName.match(line.texts().join(QString()));
            if (match.hasMatch() && !isKnownBank(match.captured(1)))
                throw refused(name, u"不支持的银行对账单: "_s + match.captured(1));
            if (match.hasMatch())
                break;
        }
    }
    csv::Table table;
    // Records keep their reading-order line numbers in the table.
    for (const auto& [cells, line] : records)
        table.appendRecord(cells, line);
    return table;
}

} // namespace pdfstatement
