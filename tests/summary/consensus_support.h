// Reads back what Sumt and Comparetree write: Newick trees of the ".con"
// and ".trprobs" files as splits, and the reference files of
// tools/make_consensus_reference.py.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "summary/summary_support.h"

namespace contest {

// One branch of a tree: the taxa on the side without the first taxon, with
// the support and the length written after the clade (a tip's branch has
// no support: 1).
struct Branch {
    double support = 1.0;
    double length = 0.0;
};

// A Newick tree of names (or numbers, mapped by names) read into its
// splits, each as the sorted names without first joined by ",".
class NewickSplits {
  public:
    NewickSplits(const std::string &text, const std::string &first, const std::vector<std::string> &all,
                 const std::map<std::string, std::string> &names = {})
        : text_(text), first_(first), all_(all), names_(names) {
        std::vector<std::string> taxa;
        Node(&taxa);
    }
    std::map<std::string, Branch> splits;

  private:
    void Node(std::vector<std::string> *taxa) {
        if (text_[pos_] == '(') {
            pos_++;
            for (;;) {
                std::vector<std::string> below;
                Node(&below);
                taxa->insert(taxa->end(), below.begin(), below.end());
                if (text_[pos_] == ',') {
                    pos_++;
                    continue;
                }
                EXPECT_EQ(text_[pos_], ')') << text_;
                pos_++;
                break;
            }
            Branch branch;
            size_t start = pos_;
            while (pos_ < text_.size() && std::string(",):;").find(text_[pos_]) == std::string::npos)
                pos_++;
            if (pos_ > start)
                branch.support = std::stod(text_.substr(start, pos_ - start));
            int isRoot = pos_ >= text_.size() || text_[pos_] == ';';
            if (Length(&branch.length) || !isRoot)
                Add(*taxa, branch);
            return;
        }
        size_t start = pos_;
        while (std::string(",):;").find(text_[pos_]) == std::string::npos)
            pos_++;
        std::string name = text_.substr(start, pos_ - start);
        if (names_.count(name) == 1)
            name = names_.at(name);
        taxa->push_back(name);
        Branch branch;
        Length(&branch.length);
        Add(*taxa, branch);
    }
    int Length(double *length) {
        if (pos_ >= text_.size() || text_[pos_] != ':')
            return 0;
        size_t start = ++pos_;
        while (std::string(",);").find(text_[pos_]) == std::string::npos)
            pos_++;
        *length = std::stod(text_.substr(start, pos_ - start));
        return 1;
    }
    void Add(const std::vector<std::string> &taxa, const Branch &branch) {
        std::set<std::string> side(taxa.begin(), taxa.end());
        if (side.count(first_) == 1) {
            std::set<std::string> other;
            for (const std::string &t : all_)
                if (side.count(t) == 0)
                    other.insert(t);
            side = other;
        }
        if (side.empty())
            return;
        std::vector<std::string> sorted;
        for (const std::string &t : all_)
            if (side.count(t) == 1)
                sorted.push_back(t);
        std::string key;
        for (const std::string &t : sorted)
            key += (key.empty() ? "" : ",") + t;
        EXPECT_EQ(splits.count(key), 0u) << "split " << key << " twice in " << text_;
        splits[key] = branch;
    }
    std::string text_;
    size_t pos_ = 0;
    std::string first_;
    std::vector<std::string> all_;
    std::map<std::string, std::string> names_;
};

// The Newick text of the tree lines of a file whose line holds marker.
inline std::vector<std::string> TreeTexts(const std::string &file, const std::string &marker) {
    std::vector<std::string> texts;
    for (const std::string &line : summarytest::Lines(file)) {
        if (line.find(marker) == std::string::npos)
            continue;
        size_t open = line.find('(', line.rfind("] ") == std::string::npos ? line.find('=') : line.rfind("] "));
        texts.push_back(line.substr(open, line.size() - open - 1));
    }
    return texts;
}

inline std::vector<std::string> TaxaOf(const std::string &fixture) {
    if (fixture == "sumt_hand5.t")
        return {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    return {"Ant", "Bee", "Cat", "Dog", "Elk", "Fox", "Gnu", "Hen", "Ibex", "Jay"};
}

inline std::string MatrixOf(const std::string &fixture) {
    return fixture == "sumt_hand5.t" ? "sumt_hand.nex" : "sumt_con.nex";
}

} // namespace contest
