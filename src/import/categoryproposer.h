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
// in name or goods), the bill's own words and the shipped knowledge of common merchants and goods.
// It only ever names categories of the family's list. No window code.
namespace categoryproposer {

// What the program knows of everyday purposes, read from the knowledge file compiled in.
struct Knowledge {
    struct Purpose {
        QString name;
        // Only income rows are filed under it (a salary).
        bool incomeOnly = false;
        // How families name a category for it: the purpose's own name, then its 类别名 words.
        QStringList names;
    };
    // A merchant or goods word, or a purpose's own name: found in a row's texts.
    struct Word {
        QString text;
        // The word as the classifier reads texts: letters alone ("eleven" for "7-Eleven").
        QString letters;
        int purpose = -1;
        // The kind of place it belongs to (快餐, 便利店), an index into `groups`; -1 for a name.
        int group = -1;
    };

    std::vector<Purpose> purposes;
    std::vector<Word> words;
    // "purpose/group" for each group.
    QStringList groups;
    // A bill's own category or type, normalised, and its purpose; -1 where the goods decide.
    QHash<QString, int> billWords;
    // The bill words by their first character, longest first.
    QHash<QChar, QStringList> billWordsByFirst;
    // Words of every kind of business name, normalised, longest first.
    QStringList generic;
    // The places in `generic` of the words by their first character.
    QHash<QChar, std::vector<int>> genericByFirst;

    // Every word of the knowledge found in `text` (normalised, or of letters alone when
    // `letters`), as indices into `words`; where words overlap, each found word is listed.
    std::vector<int> wordsIn(QStringView text, bool letters = false) const;
    // The longest word found in `text` (normalised); ties go to the earlier.
    std::optional<int> longestWordIn(QStringView text) const;

    // The words' indices by their first character, longest first; by the first of their letters
    // for the words whose letters still name them (three or more, or all there is).
    QHash<QChar, std::vector<int>> byFirst;
    QHash<QChar, std::vector<int>> byFirstLetter;
};

// Reads the knowledge file's text (format in its header). Throws platform::Error naming the line
// that cannot be read.
Knowledge parseKnowledge(const QString& text);

// The knowledge compiled into the program.
const Knowledge& shippedKnowledge();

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
    // "相似记录", "账单分类" or "常见商户".
    QString basis;
};

// The family's categories, the knowledge tied to them, and a naive Bayes classifier over
// character pairs and merchant groups of the family's own entries, trained when made.
class Proposer {
public:
    // `categories` is the family's list as offered (each once, no blanks); `training` is what the
    // family's entries filed under them taught, their categories as indices into that list.
    Proposer(const QStringList& categories, const Training& training, const Knowledge& knowledge = shippedKnowledge());

    // The family's categories that apply, strongest first, each once; empty when nothing is known.
    std::vector<Proposal> rank(const RowText& row) const;

    // The family's category that a purpose of the knowledge is filed under, if the list has one.
    std::optional<QString> categoryOf(int purpose) const;

private:
    using Feature = std::uint64_t;

    std::optional<int> purposeOfWords(const RowText& row) const;
    // The purpose a bill's own category or type says, with the row's goods where it names several.
    std::optional<int> purposeOfBill(const QString& said, const RowText& row) const;
    std::optional<int> similarCategory(const RowText& row) const;
    // The classifier's features of a text pair, each once.
    std::vector<Feature> featuresOf(const QString& nameText, const QString& goodsText) const;
    QString pairText(QStringView text) const;
    void matchPurposes();
    void train(const Training& training);

    const Knowledge& m_knowledge;
    QStringList m_categories;
    // The family's category index for each purpose, -1 where the list has none.
    std::vector<int> m_categoryOfPurpose;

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
};

} // namespace categoryproposer
