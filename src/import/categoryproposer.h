#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// Ranks the family's categories for a bill row from what the family filed before (entries alike
// in name or goods), the row's own words read through concepts of household spending into the
// family's own names, the shipped knowledge of common merchants and the bill's own category and
// kind, strongest evidence first. It only ever names categories of the family's list. No window code.
namespace categoryproposer {

// What the program knows of household spending, read from the knowledge file compiled in and the
// family's own words.
struct Knowledge {
    struct Purpose {
        QString name;
        // Only income rows are filed under it (a salary), or only expenses (the care of parents).
        bool incomeOnly = false;
        bool expenseOnly = false;
        // How families name a category for it: the concept's own name, then its 类别名 words.
        QStringList names;
        // The broader concepts whose category takes its rows where the family has none of its own,
        // in the order tried.
        QStringList parentNames;
        std::vector<int> parents;
    };
    // A note or goods word, a merchant, or a concept's own name: found in a row's texts.
    struct Word {
        QString text;
        // The word as the classifier reads texts: letters alone ("eleven" for "7-Eleven").
        QString letters;
        int purpose = -1;
        // The kind of place or thing it belongs to (快餐, 便利店), an index into `groups`; -1 for a name.
        int group = -1;
        // A known merchant rather than a word of what was bought.
        bool merchant = false;
    };
    // A payment service's own category or kind of transaction.
    struct BillWord {
        // -1 where the goods decide.
        int purpose = -1;
        // Only the kind of transaction (转账, 微信红包), the weakest hint there is.
        bool kind = false;
    };

    std::vector<Purpose> purposes;
    std::vector<Word> words;
    // "purpose/group" for each group.
    QStringList groups;
    // A bill's own category or type, normalised.
    QHash<QString, BillWord> billWords;
    // The bill words by their first character, longest first.
    QHash<QChar, QStringList> billWordsByFirst;
    // Words of every kind of business name, normalised, longest first.
    QStringList generic;
    // The places in `generic` of the words by their first character.
    QHash<QChar, std::vector<int>> genericByFirst;

    // Every word of the knowledge found in `text` (normalised, or of letters alone when
    // `letters`), as indices into `words`; where words overlap, each found word is listed.
    std::vector<int> wordsIn(QStringView text, bool letters = false) const;
    // Which words a search takes: all, the words of what was bought (and the concepts' own names),
    // or the merchants.
    enum class Find { Any, Words, Merchants };
    // The longest word of that kind found in `text` (normalised); ties go to the earlier.
    std::optional<int> longestWordIn(QStringView text, Find find = Find::Any) const;
    // The concept of that name, if known.
    std::optional<int> purposeNamed(const QString& name) const;
    // The bill word found in a bill's own category or type (`said`), the longest, the first of
    // equals; `found` is set to it.
    std::optional<BillWord> billWordIn(const QString& said, QString* found) const;
    // `text` without the words of every kind of business name, in the list's order.
    QString withoutGeneric(QStringView text) const;
    // The word of a row's goods that tells what it was for: a concept's word found there, else
    // the goods' letters without the words of every business; empty when they say nothing of
    // their own (a bill's "转账").
    QString tellingWord(QStringView goods) const;

    // The words' indices by their first character, longest first; by the first of their letters
    // for the words whose letters still name them (three or more, or all there is).
    QHash<QChar, std::vector<int>> byFirst;
    QHash<QChar, std::vector<int>> byFirstLetter;
};

// Reads the knowledge file's text (format in its header). Throws platform::Error naming the line
// that cannot be read.
Knowledge parseKnowledge(const QString& text);
// The knowledge with a family's own words added, in the same format: a section of a known concept
// adds to it, another makes a new concept. Errors name `source` and the line.
Knowledge extendedKnowledge(const Knowledge& base, const QString& text, const QString& source);

// The knowledge compiled into the program.
const Knowledge& shippedKnowledge();

// The concept each category's name says (its own name, one of its names or words, or a name
// within it), -1 for none. The first category of the list takes a concept among equals.
std::vector<int> conceptsByName(const Knowledge& knowledge, const QStringList& categories);

// A text as it is compared: letters lowered, digits kept, blanks, punctuation and symbols left out.
QString normalised(QStringView text);

// What a bill row says of itself.
struct RowText {
    QString counterparty;
    QString goods;
    // Alipay's 交易分类.
    QString billCategory;
    // WeChat's 交易类型 (微信红包, 转账, 商户消费).
    QString billType;
    bool income = false;
};

// The letters of a text, lowered, as the classifier reads it: digits, blanks and marks left out.
QString lettersOf(QStringView text);
// The letters of the goods at the start of an entry's remark: imported rows put the goods first,
// before "; ", and a long remark typed by hand says little more after its start.
QString goodsLettersOf(QStringView remark);

// What the classifier learns from: each pair of texts the family filed (the letters of an entry's
// name and of its goods), in the order first met, and how many entries of each category had it.
class Training {
public:
    // What entries filed under a list of `categories` categories teach.
    explicit Training(int categories);
    // The place of a pair of texts, made when it is new; -1 for a pair without any letter, which
    // teaches nothing.
    int textOf(const QString& nameLetters, const QString& goodsLetters);
    // `entries` more entries of the pair at `text` were filed under the list's `category`.
    void count(int text, int category, int entries = 1);

private:
    friend class Proposer;
    int m_categoryCount = 0;
    QHash<QString, int> m_index;
    std::vector<QString> m_texts;
    // Per text, how many entries of each category had it: a row of the list's size, counted
    // without a search.
    std::vector<int> m_counts;
};

struct Proposal {
    QString category;
    // The evidence that names it: "备注" (the goods or note words), "名称" (the counterparty's
    // words), "相似记录", "常见商户", "账单分类" or "交易类型".
    QString basis;
    // Why, in a few words: "钢琴课 → 孩子".
    QString reason;
    // Strong enough to decide over the weaker evidence after it.
    bool sure = true;
};

// The family's categories, the concepts tied to them, and a naive Bayes classifier over
// character pairs and merchant groups of the family's own entries, trained when made.
class Proposer {
public:
    // `categories` is the family's list as offered (each once, no blanks); `training` is what the
    // family's entries filed under them taught, their categories as indices into that list.
    // `chosen` is the concept the family chose for a category itself (category → concept name),
    // which goes before what the name or the entries say.
    Proposer(const QStringList& categories, const Training& training, const Knowledge& knowledge = shippedKnowledge(),
             const QHash<QString, QString>& chosen = {});

    // The evidence for the family's categories, strongest source first, each category once; the
    // first sure one decides, else the first. Empty when nothing is known.
    std::vector<Proposal> rank(const RowText& row) const;

    // The family's category that a concept is filed under, its own or a broader concept's.
    std::optional<QString> categoryOf(int purpose) const;
    // The concept a category of the list is tied to, -1 for none.
    int conceptOf(int category) const { return m_conceptOfCategory[std::size_t(category)]; }

private:
    using Feature = std::uint64_t;

    // The category the family's entries alike say, and the shared text that says it.
    std::optional<std::pair<int, QString>> similarCategory(const RowText& row) const;
    // The classifier's features of a text pair, each once.
    // With `purpose`, also the concept of the longest knowledge word found, the goods' first; -1 for none.
    std::vector<Feature> featuresOf(const QString& nameText, const QString& goodsText, int* purpose = nullptr) const;
    QString pairText(QStringView text) const;
    void tiePurposes(const Training& training, const QHash<QString, QString>& chosen);
    void tieByEntries(const Training& training);
    void train(const Training& training);

    const Knowledge& m_knowledge;
    QStringList m_categories;
    // The family's category index for each purpose, -1 where the list has none; with the broader
    // concepts' categories in `m_filedUnder`.
    std::vector<int> m_categoryOfPurpose;
    std::vector<int> m_filedUnder;
    std::vector<int> m_conceptOfCategory;
    // The concepts the family tied to a category itself, which its entries do not move.
    std::vector<bool> m_chosenPurpose;

    // How many entries of a category had a feature, and the log of one more, which is what a row
    // with the feature adds to the category's likelihood.
    struct Evidence {
        int category = 0;
        int entries = 0;
        double weight = 0;
    };
    // Per feature: how many entries of each category had it.
    std::unordered_map<Feature, int> m_featureIndex;
    std::vector<std::vector<Evidence>> m_featureCounts;
    std::vector<int> m_featureTotals;
    // Per category: the log of the features counted over its entries plus the vocabulary, which a
    // row's every known feature takes from the category's likelihood.
    std::vector<double> m_categoryNorm;
    // Per training text, the concept of its longest knowledge word, -1 for none.
    std::vector<int> m_purposeOfText;
};

} // namespace categoryproposer
