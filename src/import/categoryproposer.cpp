#include "import/categoryproposer.h"

#include "platform/core/errors.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace categoryproposer {

namespace {

using namespace Qt::StringLiterals;

// A pair of characters of the classifier: two UTF-16 units; a text of one character is a pair
// with U+FFFF, which no text holds. A merchant group sits above every pair.
constexpr std::uint64_t kLoneMark = 0xFFFF;
constexpr std::uint64_t kGroupFeature = std::uint64_t(1) << 40;

// A feature speaks for a category when this share of its entries were filed there.
constexpr double kPurity = 0.75;
// The classifier's pick counts when it is this sure among the categories with evidence.
constexpr double kSure = 0.8;
// A goods text is short; a long remark typed by hand says little more after its start.
constexpr qsizetype kGoodsChars = 40;

// The characters of `text` that `keep` takes, lowered: digits go from the letters, so that the
// numbers a family types to keep names apart ("午饭0305") leave the words. Written in place, as
// every row's texts go through here.
template <typename Keep>
QString loweredOf(QStringView text, const Keep& keep)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* at = out.data();
    for (const QChar c : text) {
        if (keep(c))
            *at++ = c.toLower();
    }
    out.truncate(at - out.constData());
    return out;
}

// The goods part of an entry's remark: imported rows put the goods first, before "; ".
QStringView goodsOf(QStringView remark)
{
    QStringView goods(remark);
    const qsizetype end = goods.indexOf(u';');
    if (end >= 0)
        goods = goods.first(end);
    return goods.first(std::min(goods.size(), kGoodsChars));
}

QStringList wordsOfLine(const QString& rest)
{
    return rest.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

QString lettersOf(QStringView text)
{
    return loweredOf(text, [](QChar c) { return c.isLetter(); });
}

QString goodsLettersOf(QStringView remark)
{
    return lettersOf(goodsOf(remark));
}

Training::Training(int categories)
    : m_categoryCount(categories)
{
}

int Training::textOf(const QString& nameLetters, const QString& goodsLetters)
{
    if (nameLetters.isEmpty() && goodsLetters.isEmpty())
        return -1;
    const QString key = nameLetters + u'\x1f' + goodsLetters;
    auto known = m_index.constFind(key);
    if (known == m_index.cend()) {
        known = m_index.insert(key, int(m_texts.size()));
        m_texts.push_back(key);
        m_counts.resize(m_counts.size() + std::size_t(m_categoryCount));
    }
    return *known;
}

void Training::count(int text, int category, int entries)
{
    m_counts[std::size_t(text) * std::size_t(m_categoryCount) + std::size_t(category)] += entries;
}

QString normalised(QStringView text)
{
    return loweredOf(text, [](QChar c) { return c.isLetterOrNumber(); });
}

std::vector<int> Knowledge::wordsIn(QStringView text, bool letters) const
{
    const QHash<QChar, std::vector<int>>& index = letters ? byFirstLetter : byFirst;
    std::vector<int> found;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto candidates = index.constFind(text[at]);
        if (candidates == index.cend())
            continue;
        for (const int w : *candidates) {
            const Word& word = words[std::size_t(w)];
            if (text.sliced(at).startsWith(letters ? word.letters : word.text))
                found.push_back(w);
        }
    }
    return found;
}

std::optional<int> Knowledge::longestWordIn(QStringView text) const
{
    std::optional<int> best;
    qsizetype bestLength = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto candidates = byFirst.constFind(text[at]);
        if (candidates == byFirst.cend())
            continue;
        // Longest first: the first that fits is the longest starting here.
        for (const int w : *candidates) {
            const QString& word = words[std::size_t(w)].text;
            if (text.sliced(at).startsWith(word)) {
                if (word.size() > bestLength) {
                    best = w;
                    bestLength = word.size();
                }
                break;
            }
        }
    }
    return best;
}

Knowledge parseKnowledge(const QString& text)
{
    Knowledge knowledge;
    enum class Section { None, Purpose, GoodsDecide, Generic } section = Section::None;
    static const QRegularExpression header(u"^\\[(.+)\\]$"_s);
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&]() {
            return platform::Error(u"常见商户资料第 "_s + QString::number(number + 1) + u" 行无法识别: "_s + line);
        };
        if (const auto match = header.match(line); match.hasMatch()) {
            const QString name = match.captured(1).trimmed();
            if (name == u"看商品") {
                section = Section::GoodsDecide;
            } else if (name == u"通用词") {
                section = Section::Generic;
            } else {
                section = Section::Purpose;
                const int purpose = int(knowledge.purposes.size());
                knowledge.purposes.push_back({name, false, {normalised(name)}});
                knowledge.words.push_back({normalised(name), lettersOf(name), purpose, -1});
            }
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0 || section == Section::None)
            throw fail();
        const QString key = line.first(colon).trimmed();
        const QStringList words = wordsOfLine(line.sliced(colon + 1));
        if (section == Section::Generic) {
            for (const QString& word : words)
                knowledge.generic.append(lettersOf(word));
            continue;
        }
        if (section == Section::GoodsDecide) {
            if (key != u"账单")
                throw fail();
            for (const QString& word : words)
                knowledge.billWords.insert(normalised(word), -1);
            continue;
        }
        const int purpose = int(knowledge.purposes.size()) - 1;
        Knowledge::Purpose& current = knowledge.purposes.back();
        if (key == u"收支") {
            if (words != QStringList{u"收入"_s})
                throw fail();
            current.incomeOnly = true;
        } else if (key == u"类别名") {
            for (const QString& word : words)
                current.names.append(normalised(word));
        } else if (key == u"账单") {
            for (const QString& word : words)
                knowledge.billWords.insert(normalised(word), purpose);
        } else {
            const int group = int(knowledge.groups.size());
            knowledge.groups.append(current.name + u'/' + key);
            for (const QString& word : words)
                knowledge.words.push_back({normalised(word), lettersOf(word), purpose, group});
        }
    }
    std::sort(knowledge.generic.begin(), knowledge.generic.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (auto i = knowledge.billWords.cbegin(); i != knowledge.billWords.cend(); ++i) {
        if (!i.key().isEmpty())
            knowledge.billWordsByFirst[i.key().front()].append(i.key());
    }
    for (QStringList& words : knowledge.billWordsByFirst) {
        std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
    }
    for (int g = 0; g < int(knowledge.generic.size()); ++g) {
        if (!knowledge.generic[g].isEmpty())
            knowledge.genericByFirst[knowledge.generic[g].front()].push_back(g);
    }
    for (int w = 0; w < int(knowledge.words.size()); ++w) {
        const Knowledge::Word& word = knowledge.words[std::size_t(w)];
        if (!word.text.isEmpty())
            knowledge.byFirst[word.text.front()].push_back(w);
        // "4s店" as "s店" would be found in any "…s店"; "7-Eleven" as "eleven" still names it.
        if (!word.letters.isEmpty() && (word.letters == word.text || word.letters.size() >= 3))
            knowledge.byFirstLetter[word.letters.front()].push_back(w);
    }
    for (auto* index : {&knowledge.byFirst, &knowledge.byFirstLetter}) {
        for (auto& candidates : *index) {
            std::stable_sort(candidates.begin(), candidates.end(), [&knowledge](int a, int b) {
                return knowledge.words[std::size_t(a)].text.size() > knowledge.words[std::size_t(b)].text.size();
            });
        }
    }
    return knowledge;
}

const Knowledge& shippedKnowledge()
{
    static const Knowledge knowledge = [] {
        QFile file(u":/categoryknowledge.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Error(u"常见商户资料缺失"_s);
        return parseKnowledge(QString::fromUtf8(file.readAll()));
    }();
    return knowledge;
}

Proposer::Proposer(const QStringList& categories, const Training& training, const Knowledge& knowledge)
    : m_knowledge(knowledge)
    , m_categories(categories)
    , m_categoryOfPurpose(knowledge.purposes.size(), -1)
{
    matchPurposes();
    train(training);
}

void Proposer::matchPurposes()
{
    const Knowledge& knowledge = m_knowledge;
    const QStringList& categories = m_categories;
    // Each category of the list takes the purpose its name says best: its name is one of the
    // purpose's names (4) or one of its words (3), holds one of its names (2), or is part of one (1).
    struct Match {
        int quality = 0;
        qsizetype length = 0;
        int purpose = -1;
    };
    std::vector<Match> bestOfPurpose(knowledge.purposes.size());
    for (int c = 0; c < categories.size(); ++c) {
        const QString name = normalised(categories[c]);
        if (name.isEmpty())
            continue;
        Match best;
        const auto consider = [&best](int quality, qsizetype length, int purpose) {
            if (quality > best.quality || (quality == best.quality && length > best.length))
                best = {quality, length, purpose};
        };
        for (int p = 0; p < int(knowledge.purposes.size()); ++p) {
            for (const QString& known : knowledge.purposes[std::size_t(p)].names) {
                if (known == name)
                    consider(4, known.size(), p);
                else if (known.size() >= 2 && name.contains(known))
                    consider(2, known.size(), p);
                else if (name.size() >= 2 && known.contains(name))
                    consider(1, name.size(), p);
            }
        }
        for (const Knowledge::Word& word : knowledge.words) {
            if (word.text == name)
                consider(3, name.size(), word.purpose);
        }
        if (best.purpose < 0)
            continue;
        // The first category of the list wins among equals.
        Match& held = bestOfPurpose[std::size_t(best.purpose)];
        if (m_categoryOfPurpose[std::size_t(best.purpose)] < 0 || best.quality > held.quality) {
            held = best;
            m_categoryOfPurpose[std::size_t(best.purpose)] = c;
        }
    }
}

std::optional<QString> Proposer::categoryOf(int purpose) const
{
    if (purpose < 0 || std::size_t(purpose) >= m_categoryOfPurpose.size() || m_categoryOfPurpose[std::size_t(purpose)] < 0)
        return std::nullopt;
    return m_categories[m_categoryOfPurpose[std::size_t(purpose)]];
}

QString Proposer::pairText(QStringView text) const
{
    // Only a word whose first character the text holds can be taken out: taking words out never
    // brings a character in. Those are taken out in the list's order, longest first.
    std::vector<int> candidates;
    for (const QChar c : text) {
        const auto words = m_knowledge.genericByFirst.constFind(c);
        if (words != m_knowledge.genericByFirst.cend())
            candidates.insert(candidates.end(), words->begin(), words->end());
    }
    QString kept = text.toString();
    if (candidates.empty())
        return kept;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const int g : candidates) {
        const QString& word = m_knowledge.generic[g];
        if (kept.contains(word))
            kept.remove(word);
    }
    return kept;
}

std::vector<Proposer::Feature> Proposer::featuresOf(const QString& nameText, const QString& goodsText) const
{
    std::vector<Feature> features;
    for (const QString* part : {&nameText, &goodsText}) {
        for (const int w : m_knowledge.wordsIn(*part, true)) {
            const int group = m_knowledge.words[std::size_t(w)].group;
            if (group >= 0)
                features.push_back(kGroupFeature | Feature(group));
        }
        const QString pairs = pairText(*part);
        if (pairs.size() == 1)
            features.push_back(Feature(pairs[0].unicode()) << 16 | kLoneMark);
        for (qsizetype i = 0; i + 1 < pairs.size(); ++i)
            features.push_back(Feature(pairs[i].unicode()) << 16 | Feature(pairs[i + 1].unicode()));
    }
    std::sort(features.begin(), features.end());
    features.erase(std::unique(features.begin(), features.end()), features.end());
    return features;
}

void Proposer::train(const Training& training)
{
    const std::vector<QString>& texts = training.m_texts;
    const auto stride = std::size_t(training.m_categoryCount);
    std::vector<double> categoryFeatures(std::size_t(m_categories.size()), 0.0);
    std::vector<std::pair<int, int>> textCategories;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        textCategories.clear();
        for (std::size_t c = 0; c < stride; ++c) {
            if (const int count = training.m_counts[t * stride + c])
                textCategories.emplace_back(int(c), count);
        }
        const QString& text = texts[t];
        const qsizetype split = text.indexOf(u'\x1f');
        for (const Feature feature : featuresOf(text.first(split), text.sliced(split + 1))) {
            auto [at, added] = m_featureIndex.try_emplace(feature, int(m_featureCounts.size()));
            if (added) {
                m_featureCounts.emplace_back();
                m_featureTotals.push_back(0);
            }
            auto& counts = m_featureCounts[std::size_t(at->second)];
            for (const auto& [category, count] : textCategories) {
                const auto slot = std::find_if(counts.begin(), counts.end(),
                                               [category = category](const Evidence& e) { return e.category == category; });
                if (slot == counts.end())
                    counts.push_back({category, count, 0.0});
                else
                    slot->entries += count;
                m_featureTotals[std::size_t(at->second)] += count;
                categoryFeatures[std::size_t(category)] += count;
            }
        }
    }
    for (auto& counts : m_featureCounts) {
        for (Evidence& evidence : counts)
            evidence.weight = std::log(double(evidence.entries) + 1.0);
    }
    const double vocabulary = double(m_featureIndex.size());
    for (const double features : categoryFeatures)
        m_categoryNorm.push_back(std::log(features + vocabulary));
}

std::optional<int> Proposer::similarCategory(const RowText& row) const
{
    if (m_featureIndex.empty())
        return std::nullopt;
    std::vector<std::pair<Feature, int>> known;
    for (const Feature feature : featuresOf(lettersOf(row.counterparty), lettersOf(goodsOf(row.goods)))) {
        const auto at = m_featureIndex.find(feature);
        if (at != m_featureIndex.end())
            known.emplace_back(feature, at->second);
    }
    if (known.empty())
        return std::nullopt;

    // Naive Bayes with add-one smoothing and even priors, among the categories that have some
    // evidence: a category the family never used for anything alike is no candidate. The
    // candidates are kept in the order met, and each sum is taken in the features' order.
    std::vector<double> logLikelihood(m_categoryNorm.size(), 0.0);
    std::vector<bool> met(m_categoryNorm.size());
    std::vector<int> candidates;
    for (const auto& [feature, f] : known) {
        for (const Evidence& evidence : m_featureCounts[std::size_t(f)]) {
            const auto category = std::size_t(evidence.category);
            if (!met[category]) {
                met[category] = true;
                candidates.push_back(evidence.category);
            }
            logLikelihood[category] += evidence.weight;
        }
    }
    int chosen = candidates.front();
    for (const int category : candidates) {
        double& value = logLikelihood[std::size_t(category)];
        value -= double(known.size()) * m_categoryNorm[std::size_t(category)];
        const double best = logLikelihood[std::size_t(chosen)];
        if (value > best || (value == best && category < chosen))
            chosen = category;
    }
    double sum = 0;
    for (const int category : candidates)
        sum += std::exp(logLikelihood[std::size_t(category)] - logLikelihood[std::size_t(chosen)]);
    if (1.0 / sum < kSure)
        return std::nullopt;

    // Sure is not enough: the row must share with that category a merchant group, or two pairs
    // of characters, that the family files mostly there.
    int pairs = 0;
    for (const auto& [feature, f] : known) {
        const auto& counts = m_featureCounts[std::size_t(f)];
        const auto slot = std::find_if(counts.begin(), counts.end(), [chosen](const Evidence& e) { return e.category == chosen; });
        if (slot == counts.end() || slot->entries < kPurity * m_featureTotals[std::size_t(f)])
            continue;
        if (feature & kGroupFeature)
            return chosen;
        ++pairs;
    }
    return pairs >= 2 ? std::optional<int>(chosen) : std::nullopt;
}

std::optional<int> Proposer::purposeOfWords(const RowText& row) const
{
    const QString counterparty = normalised(row.counterparty);
    const QString goods = normalised(row.goods);
    const std::optional<int> inCounterparty = m_knowledge.longestWordIn(counterparty);
    const std::optional<int> inGoods = m_knowledge.longestWordIn(goods);
    const auto length = [this](std::optional<int> w) { return w ? m_knowledge.words[std::size_t(*w)].text.size() : 0; };
    // The longer word says more ("中国石化" before "便利店"); the counterparty first among equals.
    const std::optional<int> word = length(inGoods) > length(inCounterparty) ? inGoods : inCounterparty;
    if (!word)
        return std::nullopt;
    return m_knowledge.words[std::size_t(*word)].purpose;
}

std::optional<int> Proposer::purposeOfBill(const QString& said, const RowText& row) const
{
    const QString text = normalised(said);
    if (text.isEmpty())
        return std::nullopt;
    std::optional<int> purpose;
    if (const auto exact = m_knowledge.billWords.constFind(text); exact != m_knowledge.billWords.cend()) {
        purpose = *exact;
    } else {
        // "微信红包（单发）" says what "微信红包" says: the longest word in the text, the first of
        // equals.
        qsizetype longest = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const auto words = m_knowledge.billWordsByFirst.constFind(text[at]);
            if (words == m_knowledge.billWordsByFirst.cend())
                continue;
            for (const QString& word : *words) {
                if (word.size() <= longest)
                    break;
                if (QStringView(text).sliced(at).startsWith(word)) {
                    longest = word.size();
                    purpose = m_knowledge.billWords.value(word);
                    break;
                }
            }
        }
    }
    // "充值缴费" is a phone bill or the electricity: the goods tell which.
    if (purpose && *purpose < 0)
        return purposeOfWords(row);
    return purpose;
}

std::vector<Proposal> Proposer::rank(const RowText& row) const
{
    std::vector<Proposal> ranked;
    const auto add = [&ranked](const QString& category, const QString& basis) {
        if (std::none_of(ranked.begin(), ranked.end(), [&](const Proposal& p) { return p.category == category; }))
            ranked.push_back({category, basis});
    };
    const auto filed = [this, &row](std::optional<int> purpose) -> std::optional<QString> {
        if (!purpose || (m_knowledge.purposes[std::size_t(*purpose)].incomeOnly && !row.income))
            return std::nullopt;
        return categoryOf(*purpose);
    };

    if (const auto similar = similarCategory(row))
        add(m_categories[*similar], u"相似记录"_s);
    if (m_categories.contains(row.billCategory))
        add(row.billCategory, u"账单分类"_s);
    if (const auto category = filed(purposeOfBill(row.billCategory, row)))
        add(*category, u"账单分类"_s);
    // WeChat's type says less than a merchant: a 转账 to "王房东" is the rent.
    if (const auto category = filed(purposeOfWords(row)))
        add(*category, u"常见商户"_s);
    if (const auto category = filed(purposeOfBill(row.billType, row)))
        add(*category, u"账单分类"_s);
    return ranked;
}

} // namespace categoryproposer
