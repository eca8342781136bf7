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

std::optional<int> Knowledge::longestWordIn(QStringView text, Find find) const
{
    std::optional<int> best;
    qsizetype bestLength = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto candidates = byFirst.constFind(text[at]);
        if (candidates == byFirst.cend())
            continue;
        // Longest first: the first that fits is the longest starting here.
        for (const int w : *candidates) {
            const Word& word = words[std::size_t(w)];
            if ((find == Find::Words && word.merchant) || (find == Find::Merchants && !word.merchant))
                continue;
            if (text.sliced(at).startsWith(word.text)) {
                if (word.text.size() > bestLength) {
                    best = w;
                    bestLength = word.text.size();
                }
                break;
            }
        }
    }
    return best;
}

std::optional<int> Knowledge::purposeNamed(const QString& name) const
{
    for (int p = 0; p < int(purposes.size()); ++p) {
        if (purposes[std::size_t(p)].name == name)
            return p;
    }
    return std::nullopt;
}

namespace {

// Adds the statements of a knowledge text; the indices are built afterwards by indexKnowledge.
void addKnowledge(Knowledge& knowledge, const QString& text, const QString& source)
{
    enum class Section { None, Purpose, GoodsDecide, Generic } section = Section::None;
    static const QRegularExpression header(u"^\\[(.+)\\]$"_s);
    int purpose = -1;
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&]() {
            return platform::Error(source + u"第 "_s + QString::number(number + 1) + u" 行无法识别: "_s + line);
        };
        if (const auto match = header.match(line); match.hasMatch()) {
            const QString name = match.captured(1).trimmed();
            if (name == u"看商品") {
                section = Section::GoodsDecide;
            } else if (name == u"通用词") {
                section = Section::Generic;
            } else {
                section = Section::Purpose;
                // A concept met again (a family's words for a shipped one) is added to.
                const std::optional<int> known = knowledge.purposeNamed(name);
                purpose = known ? *known : int(knowledge.purposes.size());
                if (!known) {
                    Knowledge::Purpose added;
                    added.name = name;
                    added.names = QStringList{normalised(name)};
                    knowledge.purposes.push_back(std::move(added));
                    // A one-character name ("车") would be found inside too many other words.
                    if (normalised(name).size() >= 2)
                        knowledge.words.push_back({normalised(name), lettersOf(name), purpose, -1, false});
                }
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
                knowledge.billWords.insert(normalised(word), {-1, false});
            continue;
        }
        Knowledge::Purpose& current = knowledge.purposes[std::size_t(purpose)];
        if (key == u"收支") {
            if (words != QStringList{u"收入"_s} && words != QStringList{u"支出"_s})
                throw fail();
            (words.front() == u"收入" ? current.incomeOnly : current.expenseOnly) = true;
        } else if (key == u"上级") {
            current.parentNames.append(words);
        } else if (key == u"类别名") {
            for (const QString& word : words)
                current.names.append(normalised(word));
        } else if (key == u"账单" || key == u"交易") {
            for (const QString& word : words)
                knowledge.billWords.insert(normalised(word), {purpose, key == u"交易"});
        } else if (key == u"词") {
            // What was bought speaks through its concept; as a group of the classifier, "牛肉" in
            // "牛肉面" would make a noodle shop alike to the family's rice.
            for (const QString& word : words)
                knowledge.words.push_back({normalised(word), lettersOf(word), purpose, -1, false});
        } else {
            const int group = int(knowledge.groups.size());
            knowledge.groups.append(current.name + u'/' + key);
            for (const QString& word : words)
                knowledge.words.push_back({normalised(word), lettersOf(word), purpose, group, true});
        }
    }
}

// Builds the lookups of the knowledge from its statements.
void indexKnowledge(Knowledge& knowledge, const QString& source)
{
    for (Knowledge::Purpose& purpose : knowledge.purposes) {
        purpose.parents.clear();
        for (const QString& name : purpose.parentNames) {
            const std::optional<int> parent = knowledge.purposeNamed(name);
            if (!parent)
                throw platform::Error(source + u"里的上级 \""_s + name + u"\" 不是已知的类别概念"_s);
            purpose.parents.push_back(*parent);
        }
    }
    std::sort(knowledge.generic.begin(), knowledge.generic.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    knowledge.billWordsByFirst.clear();
    for (auto i = knowledge.billWords.cbegin(); i != knowledge.billWords.cend(); ++i) {
        if (!i.key().isEmpty())
            knowledge.billWordsByFirst[i.key().front()].append(i.key());
    }
    for (QStringList& words : knowledge.billWordsByFirst) {
        std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
    }
    knowledge.genericByFirst.clear();
    for (int g = 0; g < int(knowledge.generic.size()); ++g) {
        if (!knowledge.generic[g].isEmpty())
            knowledge.genericByFirst[knowledge.generic[g].front()].push_back(g);
    }
    knowledge.byFirst.clear();
    knowledge.byFirstLetter.clear();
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
}

} // namespace

Knowledge parseKnowledge(const QString& text)
{
    const QString source = u"常见商户资料"_s;
    Knowledge knowledge;
    addKnowledge(knowledge, text, source);
    indexKnowledge(knowledge, source);
    return knowledge;
}

Knowledge extendedKnowledge(const Knowledge& base, const QString& text, const QString& source)
{
    Knowledge knowledge = base;
    addKnowledge(knowledge, text, source + u' ');
    indexKnowledge(knowledge, source);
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

std::vector<int> conceptsByName(const Knowledge& knowledge, const QStringList& categories)
{
    // Each category of the list takes the concept its name says best: its name is one of the
    // concept's names (4) or one of its words (3), holds one of its names (2), or is part of one (1).
    struct Match {
        int quality = 0;
        qsizetype length = 0;
        int purpose = -1;
    };
    std::vector<int> conceptOf(std::size_t(categories.size()), -1);
    std::vector<Match> bestOfPurpose(knowledge.purposes.size());
    std::vector<int> holder(knowledge.purposes.size(), -1);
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
        // The first category of the list wins among equals; a better one takes the concept over.
        Match& held = bestOfPurpose[std::size_t(best.purpose)];
        int& owner = holder[std::size_t(best.purpose)];
        if (owner < 0 || best.quality > held.quality) {
            if (owner >= 0)
                conceptOf[std::size_t(owner)] = -1;
            held = best;
            owner = c;
            conceptOf[std::size_t(c)] = best.purpose;
        }
    }
    return conceptOf;
}

Proposer::Proposer(const QStringList& categories, const Training& training, const Knowledge& knowledge,
                   const QHash<QString, QString>& chosen)
    : m_knowledge(knowledge)
    , m_categories(categories)
    , m_categoryOfPurpose(knowledge.purposes.size(), -1)
    , m_conceptOfCategory(std::size_t(categories.size()), -1)
    , m_chosenPurpose(knowledge.purposes.size(), false)
{
    train(training);
    tiePurposes(training, chosen);
}

void Proposer::tiePurposes(const Training& training, const QHash<QString, QString>& chosen)
{
    // The family's own choice first, then the name, then what the entries filed under it say.
    for (int c = 0; c < m_categories.size(); ++c) {
        const std::optional<int> purpose = m_knowledge.purposeNamed(chosen.value(m_categories[c]));
        if (purpose && m_categoryOfPurpose[std::size_t(*purpose)] < 0) {
            m_categoryOfPurpose[std::size_t(*purpose)] = c;
            m_conceptOfCategory[std::size_t(c)] = *purpose;
            m_chosenPurpose[std::size_t(*purpose)] = true;
        }
    }
    const std::vector<int> byName = conceptsByName(m_knowledge, m_categories);
    for (int c = 0; c < m_categories.size(); ++c) {
        const int purpose = byName[std::size_t(c)];
        if (purpose < 0 || m_conceptOfCategory[std::size_t(c)] >= 0 || m_categoryOfPurpose[std::size_t(purpose)] >= 0)
            continue;
        m_categoryOfPurpose[std::size_t(purpose)] = c;
        m_conceptOfCategory[std::size_t(c)] = purpose;
    }
    tieByEntries(training);

    // Where the family has no category of a concept, the nearest broader concept that has one
    // takes its rows: every direct one in the file's order, then theirs (fruit goes to 买菜
    // before 餐饮's own broader 吃饭).
    m_filedUnder.assign(m_knowledge.purposes.size(), -1);
    for (int p = 0; p < int(m_knowledge.purposes.size()); ++p) {
        std::vector<int> queue{p};
        std::vector<bool> seen(m_knowledge.purposes.size(), false);
        seen[std::size_t(p)] = true;
        for (std::size_t next = 0; next < queue.size(); ++next) {
            const int at = queue[next];
            if (m_categoryOfPurpose[std::size_t(at)] >= 0) {
                m_filedUnder[std::size_t(p)] = m_categoryOfPurpose[std::size_t(at)];
                break;
            }
            for (const int parent : m_knowledge.purposes[std::size_t(at)].parents) {
                if (!seen[std::size_t(parent)]) {
                    seen[std::size_t(parent)] = true;
                    queue.push_back(parent);
                }
            }
        }
    }
}

void Proposer::tieByEntries(const Training& training)
{
    // Per concept, how many of the family's entries holding one of its words went to each
    // category. A family's own habit beats what a name says: the phone filed with the utilities.
    const auto stride = std::size_t(training.m_categoryCount);
    if (stride == 0)
        return;
    // The concept of each text's longest word, found as the classifier was trained.
    const std::vector<int>& purposeOfText = m_purposeOfText;
    std::vector<int> counts;
    counts.assign(m_knowledge.purposes.size() * stride, 0);
    for (std::size_t t = 0; t < purposeOfText.size(); ++t) {
        if (purposeOfText[t] < 0)
            continue;
        for (std::size_t c = 0; c < stride; ++c)
            counts[std::size_t(purposeOfText[t]) * stride + c] += training.m_counts[t * stride + c];
    }
    // Two of three of its entries in one category tie the concept there, unless the family chose
    // otherwise itself: one entry is already the family's own act.
    constexpr int kLeastEntries = 1;
    for (std::size_t p = 0; p < m_knowledge.purposes.size(); ++p) {
        if (m_chosenPurpose[p])
            continue;
        int all = 0;
        std::size_t best = 0;
        for (std::size_t c = 0; c < stride; ++c) {
            all += counts[p * stride + c];
            if (counts[p * stride + c] > counts[p * stride + best])
                best = c;
        }
        const int most = counts[p * stride + best];
        if (most < kLeastEntries || 3 * most < 2 * all)
            continue;
        m_categoryOfPurpose[p] = int(best);
        if (m_conceptOfCategory[best] < 0)
            m_conceptOfCategory[best] = int(p);
    }
}

std::optional<QString> Proposer::categoryOf(int purpose) const
{
    if (purpose < 0 || std::size_t(purpose) >= m_filedUnder.size() || m_filedUnder[std::size_t(purpose)] < 0)
        return std::nullopt;
    return m_categories[m_filedUnder[std::size_t(purpose)]];
}

QString Knowledge::withoutGeneric(QStringView text) const
{
    // Only a word whose first character the text holds can be taken out: taking words out never
    // brings a character in. Those are taken out in the list's order, longest first.
    std::vector<int> candidates;
    for (const QChar c : text) {
        const auto found = genericByFirst.constFind(c);
        if (found != genericByFirst.cend())
            candidates.insert(candidates.end(), found->begin(), found->end());
    }
    QString kept = text.toString();
    if (candidates.empty())
        return kept;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const int g : candidates) {
        const QString& word = generic[g];
        if (kept.contains(word))
            kept.remove(word);
    }
    return kept;
}

QString Proposer::pairText(QStringView text) const
{
    return m_knowledge.withoutGeneric(text);
}

std::vector<Proposer::Feature> Proposer::featuresOf(const QString& nameText, const QString& goodsText, int* purpose) const
{
    std::vector<Feature> features;
    // The concept of the longest word, the goods' before the name's, found on the way.
    qsizetype longest[2] = {0, 0};
    int found[2] = {-1, -1};
    int at = 0;
    for (const QString* part : {&nameText, &goodsText}) {
        for (const int w : m_knowledge.wordsIn(*part, true)) {
            const Knowledge::Word& word = m_knowledge.words[std::size_t(w)];
            if (word.group >= 0)
                features.push_back(kGroupFeature | Feature(word.group));
            if (word.letters.size() > longest[at]) {
                longest[at] = word.letters.size();
                found[at] = word.purpose;
            }
        }
        const QString pairs = pairText(*part);
        if (pairs.size() == 1)
            features.push_back(Feature(pairs[0].unicode()) << 16 | kLoneMark);
        for (qsizetype i = 0; i + 1 < pairs.size(); ++i)
            features.push_back(Feature(pairs[i].unicode()) << 16 | Feature(pairs[i + 1].unicode()));
        ++at;
    }
    if (purpose)
        *purpose = found[1] >= 0 ? found[1] : found[0];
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
    m_purposeOfText.assign(texts.size(), -1);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        textCategories.clear();
        for (std::size_t c = 0; c < stride; ++c) {
            if (const int count = training.m_counts[t * stride + c])
                textCategories.emplace_back(int(c), count);
        }
        const QString& text = texts[t];
        const qsizetype split = text.indexOf(u'\x1f');
        for (const Feature feature : featuresOf(text.first(split), text.sliced(split + 1), &m_purposeOfText[t])) {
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

std::optional<std::pair<int, QString>> Proposer::similarCategory(const RowText& row) const
{
    if (m_featureIndex.empty())
        return std::nullopt;
    const QString goodsLetters = lettersOf(goodsOf(row.goods));
    std::vector<std::pair<Feature, int>> known;
    for (const Feature feature : featuresOf(lettersOf(row.counterparty), goodsLetters)) {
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

    // Sure is not enough: the row must share with that category a merchant group, two pairs of
    // characters, or one pair of its goods or note (one telling word: "洗澡"), that the family
    // files mostly there. A name alone shares a pair too easily (a surname, a town).
    const std::vector<Feature> goodsFeatures = goodsLetters.isEmpty() ? std::vector<Feature>() : featuresOf({}, goodsLetters);
    int pairs = 0;
    std::optional<Feature> telling;
    for (const auto& [feature, f] : known) {
        const auto& counts = m_featureCounts[std::size_t(f)];
        const auto slot = std::find_if(counts.begin(), counts.end(), [chosen](const Evidence& e) { return e.category == chosen; });
        if (slot == counts.end() || slot->entries < kPurity * m_featureTotals[std::size_t(f)])
            continue;
        if (feature & kGroupFeature) {
            const QString group = m_knowledge.groups[int(feature & ~kGroupFeature)];
            return std::pair{chosen, group.section(u'/', 1)};
        }
        const bool inGoods = std::binary_search(goodsFeatures.begin(), goodsFeatures.end(), feature);
        if (!telling || inGoods)
            telling = feature;
        pairs += inGoods ? 2 : 1;
    }
    if (pairs < 2)
        return std::nullopt;
    QString shared(QChar(char16_t(*telling >> 16)));
    if ((*telling & 0xFFFF) != kLoneMark)
        shared += QChar(char16_t(*telling & 0xFFFF));
    return std::pair{chosen, shared};
}

std::optional<Knowledge::BillWord> Knowledge::billWordIn(const QString& said, QString* found) const
{
    const QString text = normalised(said);
    if (text.isEmpty())
        return std::nullopt;
    if (const auto exact = billWords.constFind(text); exact != billWords.cend()) {
        *found = text;
        return *exact;
    }
    // "微信红包（单发）" says what "微信红包" says: the longest word in the text, the first of equals.
    std::optional<Knowledge::BillWord> word;
    qsizetype longest = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto words = billWordsByFirst.constFind(text[at]);
        if (words == billWordsByFirst.cend())
            continue;
        for (const QString& candidate : *words) {
            if (candidate.size() <= longest)
                break;
            if (QStringView(text).sliced(at).startsWith(candidate)) {
                longest = candidate.size();
                word = billWords.value(candidate);
                *found = candidate;
                break;
            }
        }
    }
    return word;
}

QString Knowledge::tellingWord(QStringView goodsText) const
{
    const QString goods = normalised(goodsOf(goodsText));
    if (goods.isEmpty())
        return {};
    if (const auto word = longestWordIn(goods, Find::Words))
        return words[std::size_t(*word)].text;
    // A bill's own words for the kind of trade ("转账", "微信红包") say nothing of what for.
    QString found;
    if (billWordIn(goods, &found) && found == goods)
        return {};
    const QString kept = withoutGeneric(lettersOf(goods));
    return kept.size() >= 2 ? kept : QString();
}

std::vector<Proposal> Proposer::rank(const RowText& row) const
{
    // Every piece of evidence in order; each category keeps its strongest once one decides.
    std::vector<Proposal> ranked;
    const auto add = [&ranked](const QString& category, const QString& basis, const QString& why, bool sure) {
        ranked.push_back({category, basis, why + u" → "_s + category, sure});
    };
    const auto filed = [this, &row](int purpose) -> std::optional<QString> {
        const Knowledge::Purpose& concept = m_knowledge.purposes[std::size_t(purpose)];
        if ((concept.incomeOnly && !row.income) || (concept.expenseOnly && row.income))
            return std::nullopt;
        return categoryOf(purpose);
    };
    const auto wordOf = [this](std::optional<int> w) { return w ? &m_knowledge.words[std::size_t(*w)] : nullptr; };

    // The goods or note words through a concept, then the counterparty's own words: the longer
    // word says more, the goods among equals. Two words of one length for two categories are a
    // doubt that the weaker evidence settles.
    const QString counterparty = normalised(row.counterparty);
    const QString goods = normalised(row.goods);
    // A word inside a longer merchant's name ("买菜" in "叮咚买菜") is the merchant's.
    const auto wordIn = [&](const QString& text) -> const Knowledge::Word* {
        const Knowledge::Word* word = wordOf(m_knowledge.longestWordIn(text));
        return word && !word->merchant ? word : nullptr;
    };
    const Knowledge::Word* inGoods = wordIn(goods);
    const Knowledge::Word* inName = wordIn(counterparty);
    const std::optional<QString> goodsCategory = inGoods ? filed(inGoods->purpose) : std::nullopt;
    const std::optional<QString> nameCategory = inName ? filed(inName->purpose) : std::nullopt;
    const bool doubt = goodsCategory && nameCategory && *goodsCategory != *nameCategory
                       && inGoods->text.size() == inName->text.size();
    const bool goodsFirst = goodsCategory && (!nameCategory || inGoods->text.size() >= inName->text.size());
    if (goodsFirst)
        add(*goodsCategory, u"备注"_s, inGoods->text, !doubt);
    if (nameCategory)
        add(*nameCategory, u"名称"_s, inName->text, !doubt);
    if (goodsCategory && !goodsFirst)
        add(*goodsCategory, u"备注"_s, inGoods->text, !doubt);

    if (const auto similar = similarCategory(row))
        add(m_categories[similar->first], u"相似记录"_s, similar->second, true);

    // A merchant the knowledge names, in the counterparty or else the goods (a platform's row).
    const Knowledge::Word* merchant = wordOf(m_knowledge.longestWordIn(counterparty, Knowledge::Find::Merchants));
    if (!merchant)
        merchant = wordOf(m_knowledge.longestWordIn(goods, Knowledge::Find::Merchants));
    if (merchant) {
        if (const auto category = filed(merchant->purpose))
            add(*category, u"常见商户"_s, merchant->text, true);
    }

    // The service's own category, then the kind of the trade, whichever field says it.
    if (m_categories.contains(row.billCategory))
        add(row.billCategory, u"账单分类"_s, row.billCategory, true);
    std::optional<std::pair<QString, QString>> kind;
    for (const QString* said : {&row.billCategory, &row.billType}) {
        QString found;
        const auto word = m_knowledge.billWordIn(*said, &found);
        if (!word || word->purpose < 0)
            continue;
        const auto category = filed(word->purpose);
        if (!category)
            continue;
        if (word->kind) {
            if (!kind)
                kind.emplace(*category, found);
        } else {
            add(*category, u"账单分类"_s, found, true);
        }
    }
    if (kind)
        add(kind->first, u"交易类型"_s, kind->second, false);

    // The first sure evidence decides, else the first; the rest follow in order, each category once.
    const auto decided = std::find_if(ranked.begin(), ranked.end(), [](const Proposal& p) { return p.sure; });
    if (decided != ranked.end())
        std::rotate(ranked.begin(), decided, decided + 1);
    std::vector<Proposal> once;
    for (Proposal& proposal : ranked) {
        if (std::none_of(once.begin(), once.end(), [&](const Proposal& p) { return p.category == proposal.category; }))
            once.push_back(std::move(proposal));
    }
    return once;
}

} // namespace categoryproposer
