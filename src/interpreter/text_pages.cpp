/*
 * Prints the program's fixed information pages. The text of a page is an array of lines, one
 * string for each printed line, and the line breaks are chosen by hand because nothing here wraps
 * text. A Do function passes its title and array to PrintPage, which frames them with rules and
 * sends every line through PrintPageLine. That function adds the margin, pads the line to the page
 * width and fills in the version, so the look of the pages is decided there and the arrays hold
 * just words.
 */
#include "interpreter/text_pages.h"

#include <string>

#include "interpreter/output.h"
#include "interpreter/startup.h"

namespace {

// Body lines hold the text column only; "%s" in a line stands for the
// version, which makes that one line longer than the page by design.
const char *const aboutBody[] = {
    "Quorlin carries out Bayesian inference of phylogeny. The inference rests",
    "on the posterior probability of each possible tree, that is, the",
    "probability of the tree given the observed characters. For the i-th of",
    "the possible trees, Bayes's formula gives",
    "",
    "   Pr[Ti | X] = Pr[X | Ti] X Pr[Ti] / Pr[X]",
    "",
    "where X is the character matrix, Pr[Ti | X] is the posterior probability",
    "of tree i, Pr[X | Ti] is the likelihood of tree i, Pr[Ti] is the prior",
    "probability of tree i, and Pr[X], the probability of the data, is the sum",
    "of the numerator over all trees. The likelihood of a tree cannot be",
    "calculated from its shape alone: it needs the lengths of the branches",
    "and a model of how the characters change along them, and neither is",
    "known beforehand. The likelihood of a tree is therefore an integral over",
    "all branch lengths and all values of the parameters of the model, each",
    "weighted by its prior probability density.",
    "",
    "Neither that integral nor the sum over trees can be worked out for more",
    "than a handful of taxa, so the program approximates the posterior",
    "probabilities by Markov chain Monte Carlo (MCMC). It runs a Markov chain",
    "whose states are trees with branch lengths together with values of the",
    "model parameters, built so that its stationary distribution is their",
    "joint posterior distribution. Once the chain has run long enough to",
    "settle into that distribution, the states it visits form a sample from",
    "the posterior. The sampled trees, with their branch lengths, are written",
    "to a file ending in \".t\" and the sampled parameter values to a file",
    "ending in \".p\". The \"sumt\" command summarizes the trees: the share of",
    "the sampled trees that hold a group of taxa approximates the posterior",
    "probability of that group. The \"sump\" command summarizes the values of",
    "the parameters.",
    "",
    "The Quorlin authors have developed the program over a series of",
    "releases, each adding kinds of data, models of character change and",
    "ways of summarizing the samples. This release is Quorlin v%s.",
};

// An empty string is a blank line between paragraphs. The comma after each string matters: without
// it the compiler joins two neighbouring strings into one, and the page gets one overlong line
// with no error reported.
const char *const acknowledgmentsBody[] = {
    "The Quorlin authors thank the many colleagues who tried early releases",
    "of the program, reported errors, tested it on their own data and",
    "suggested models, proposals and summaries; the program is much better",
    "for their patience and their ideas. They also thank the departments,",
    "colleagues and families that supported them while it was written.",
    "",
    "The development of Quorlin was supported by research grants awarded to",
    "the Quorlin authors.",
};

// References are grouped under a sentence that names the method, with a blank line before and
// after the group. An entry starts three blanks in and its further lines six blanks in, on top of
// the margin that PrintPageLine adds. Entries within a group follow each other by year. One 1985
// paper is listed twice, under the substitution models and under the rates across sites, so a
// correction to it has to be made in both places. Accents are left off the names, which keeps one
// byte per printed column.
const char *const citationsBody[] = {
    "If you publish results obtained with Quorlin, please cite the program",
    "itself as follows:",
    "",
    "   The Quorlin authors. Quorlin: Bayesian inference of phylogeny.",
    "",
    "Results of the parallel version of the program should be cited as:",
    "",
    "   The Quorlin authors. Quorlin, parallel version.",
    "",
    "Please also cite the publications that introduced the methods you used.",
    "The Bayesian approach to phylogenetic inference was developed in:",
    "",
    "   Rannala, B., and Z. Yang. 1996. Probability distribution of molecular",
    "      evolutionary trees: A new method of phylogenetic inference.",
    "      J. Mol. Evol. 43:304-311.",
    "   Mau, B., M. A. Newton, and B. Larget. 1999. Bayesian phylogenetic",
    "      inference via Markov chain Monte Carlo methods. Biometrics",
    "      55:1-12.",
    "   Li, S., D. K. Pearl, and H. Doss. 2000. Phylogenetic tree",
    "      construction using Markov chain Monte Carlo. J. Amer. Stat.",
    "      Assoc. 95:493-508.",
    "",
    "The posterior probabilities are approximated by Markov chain Monte",
    "Carlo:",
    "",
    "   Metropolis, N., A. W. Rosenbluth, M. N. Rosenbluth, A. H. Teller, and",
    "      E. Teller. 1953. Equation of state calculations by fast computing",
    "      machines. J. Chem. Phys. 21:1087-1092.",
    "   Hastings, W. K. 1970. Monte Carlo sampling methods using Markov",
    "      chains and their applications. Biometrika 57:97-109.",
    "",
    "Several chains run at once, heated to different degrees, and swap their",
    "heats from time to time (Metropolis-coupled MCMC):",
    "",
    "   Geyer, C. J. 1991. Markov chain Monte Carlo maximum likelihood.",
    "      Pages 156-163 in Computing Science and Statistics: Proceedings of",
    "      the 23rd Symposium on the Interface (E. M. Keramidas, ed.).",
    "      Interface Foundation, Fairfax Station, VA.",
    "",
    "Nucleotide characters are modelled by 4 by 4 rate matrices for single",
    "sites, by 16 by 16 matrices for the paired sites (doublets) of RNA",
    "stems, and by 64 by 64 matrices for codons. The codon models also",
    "detect the sites of a gene that are under positive selection:",
    "",
    "   Felsenstein, J. 1981. Evolutionary trees from DNA sequences: A",
    "      maximum likelihood approach. J. Mol. Evol. 17:368-376.",
    "   Schoniger, M., and A. von Haeseler. 1994. A stochastic model for the",
    "      evolution of autocorrelated DNA sequences. Mol. Phylogenet. Evol.",
    "      3:240-247.",
    "   Goldman, N., and Z. Yang. 1994. A codon-based model of nucleotide",
    "      substitution for protein-coding DNA sequences. Mol. Biol. Evol.",
    "      11:725-736.",
    "   Muse, S. V., and B. S. Gaut. 1994. A likelihood approach for",
    "      comparing synonymous and nonsynonymous nucleotide substitution",
    "      rates, with application to the chloroplast genome. Mol. Biol.",
    "      Evol. 11:715-724.",
    "   Nielsen, R., and Z. Yang. 1998. Likelihood models for detecting",
    "      positively selected amino acid sites and applications to the",
    "      HIV-1 envelope gene. Genetics 148:929-936.",
    "",
    "The nucleotide models have one, two or six classes of substitution",
    "rates:",
    "",
    "   Jukes, T. H., and C. R. Cantor. 1969. Evolution of protein",
    "      molecules. Pages 21-132 in Mammalian Protein Metabolism",
    "      (H. N. Munro, ed.). Academic Press, New York.",
    "   Kimura, M. 1980. A simple method for estimating evolutionary rates of",
    "      base substitutions through comparative studies of nucleotide",
    "      sequences. J. Mol. Evol. 16:111-120.",
    "   Hasegawa, M., H. Kishino, and T. Yano. 1985. Dating of the human-ape",
    "      splitting by a molecular clock of mitochondrial DNA. J. Mol. Evol.",
    "      22:160-174.",
    "   Tavare, S. 1986. Some probabilistic and statistical problems in the",
    "      analysis of DNA sequences. Lectures on Mathematics in the Life",
    "      Sciences 17:57-86.",
    "",
    "The fixed amino-acid models are those of:",
    "",
    "   Dayhoff, M. O., R. M. Schwartz, and B. C. Orcutt. 1978. A model of",
    "      evolutionary change in proteins. Pages 345-352 in Atlas of Protein",
    "      Sequence and Structure, Vol. 5, Suppl. 3 (M. O. Dayhoff, ed.).",
    "      National Biomedical Research Foundation, Washington, D.C.",
    "   Jones, D. T., W. R. Taylor, and J. M. Thornton. 1992. The rapid",
    "      generation of mutation data matrices from protein sequences.",
    "      Comput. Appl. Biosci. 8:275-282.",
    "   Henikoff, S., and J. G. Henikoff. 1992. Amino acid substitution",
    "      matrices from protein blocks. Proc. Natl. Acad. Sci. USA",
    "      89:10915-10919.",
    "   Adachi, J., and M. Hasegawa. 1996. Model of amino acid substitution",
    "      in proteins encoded by mitochondrial DNA. J. Mol. Evol.",
    "      42:459-468.",
    "   Yang, Z., R. Nielsen, and M. Hasegawa. 1998. Models of amino acid",
    "      substitution and applications to mitochondrial protein evolution.",
    "      Mol. Biol. Evol. 15:1600-1611.",
    "   Adachi, J., P. J. Waddell, W. Martin, and M. Hasegawa. 2000. Plastid",
    "      genome phylogeny and a model of amino acid substitution for",
    "      proteins encoded by chloroplast DNA. J. Mol. Evol. 50:348-358.",
    "   Muller, T., and M. Vingron. 2000. Modeling amino acid replacement.",
    "      J. Comput. Biol. 7:761-776.",
    "   Whelan, S., and N. Goldman. 2001. A general empirical model of",
    "      protein evolution derived from multiple protein families using a",
    "      maximum-likelihood approach. Mol. Biol. Evol. 18:691-699.",
    "   Dimmic, M. W., J. S. Rest, D. P. Mindell, and R. A. Goldstein. 2002.",
    "      rtREV: An amino acid substitution matrix for inference of",
    "      retrovirus and reverse transcriptase phylogeny. J. Mol. Evol.",
    "      55:65-73.",
    "",
    "The covarion-like models, in which a site switches between being free",
    "to change and being invariable, come in two variants:",
    "",
    "   Tuffley, C., and M. Steel. 1998. Modeling the covarion hypothesis of",
    "      nucleotide substitution. Math. Biosci. 147:63-91.",
    "   Galtier, N. 2001. Maximum-likelihood phylogenetic analysis under a",
    "      covarion-like model. Mol. Biol. Evol. 18:866-873.",
    "",
    "Rates may vary across sites, through a proportion of invariable sites",
    "and through gamma-distributed rates with their discrete approximation:",
    "",
    "   Hasegawa, M., H. Kishino, and T. Yano. 1985. Dating of the human-ape",
    "      splitting by a molecular clock of mitochondrial DNA. J. Mol. Evol.",
    "      22:160-174.",
    "   Yang, Z. 1993. Maximum-likelihood estimation of phylogeny from DNA",
    "      sequences when substitution rates differ over sites. Mol. Biol.",
    "      Evol. 10:1396-1401.",
    "   Yang, Z. 1994. Maximum likelihood phylogenetic estimation from DNA",
    "      sequences with variable rates over sites: Approximate methods.",
    "      J. Mol. Evol. 39:306-314.",
    "",
    "The rates of neighbouring sites may be correlated (the autocorrelated",
    "gamma model):",
    "",
    "   Yang, Z. 1995. A space-time process model for the evolution of DNA",
    "      sequences. Genetics 139:993-1005.",
    "",
    "Ancestral states are reconstructed by empirical Bayes and by",
    "hierarchical Bayes methods:",
    "",
    "   Yang, Z., S. Kumar, and M. Nei. 1995. A new method of inference of",
    "      ancestral nucleotide and amino acid sequences. Genetics",
    "      141:1641-1650.",
    "   Koshi, J. M., and R. A. Goldstein. 1996. Probabilistic reconstruction",
    "      of ancestral protein sequences. J. Mol. Evol. 42:313-320.",
    "   Schultz, T. R., and G. A. Churchill. 1999. The role of subjectivity",
    "      in reconstructing ancestral character states: A Bayesian approach",
    "      to unknown rates, states, and transformation asymmetries. Syst.",
    "      Biol. 48:651-664.",
    "",
    "Under one model of character change, maximum likelihood ranks trees in",
    "the same order as maximum parsimony:",
    "",
    "   Tuffley, C., and M. Steel. 1997. Links between maximum likelihood and",
    "      maximum parsimony under a simple model of site substitution. Bull.",
    "      Math. Biol. 59:581-607.",
};

// The quotation marks are escaped, so a line that holds them looks longer in the source than on
// the page; the width to keep to is that of the printed text.
const char *const disclaimerBody[] = {
    "Copyright 2026 by the Quorlin authors",
    "",
    "This software is provided \"as is\", without warranty of any kind,",
    "express or implied, including but not limited to the warranties of",
    "merchantability and fitness for a particular purpose. In no event shall",
    "the Quorlin authors be liable for any damage or loss, direct or",
    "indirect, that arises from the use of the program or of its results.",
    "The program and its accompanying files may be copied and passed on",
    "freely, provided that they are not sold, that they are passed on whole",
    "and unchanged, and that this notice stays with every copy.",
};

// A page of one line. It is still an array, because PrintPage takes the number of lines from the
// array type.
const char *const versionBody[] = {
    "Quorlin v%s",
};

// Prints one line of a page, whether rule, title, blank or body text. Text that is wider than the
// page is neither cut nor wrapped, so the arrays must keep to the column themselves.
void PrintPageLine(const char *text) {
    // The left margin of three blanks, given here once so that the arrays need not repeat it.
    std::string line = "   ";
    line += text;
    // The test also guards the subtraction: both sizes are unsigned, so for a line longer than the
    // page the difference would wrap round to a huge count. The title "About the program" has 17
    // characters, makes 20 with the margin and is filled up with blanks from there. An empty text
    // becomes a full line of blanks. The size counts bytes, so a letter that takes more than one
    // byte would leave its line short on screen.
    if (line.size() < TEXT_PAGE_WIDTH)
        line.append(TEXT_PAGE_WIDTH - line.size(), ' ');
    // Looks for the marker after the padding, which is why a line with the version ends up wider
    // than the rest: "3.0B4" has five characters in place of two, so the line grows by three.
    // Replacing before the padding would keep the width even. Just the first marker in a line is
    // filled in, and since titles pass through here too, a title could carry the version as well.
    size_t at = line.find("%s");
    if (at != std::string::npos)
        line.replace(at, 2, programVersion);
    // Added last, so that it is not counted in the width and no blanks follow it.
    line += '\n';
    // The line is passed as an argument and not as the format, so a percent sign in a page text is
    // printed as it stands.
    PrintMessage("%s", line.c_str());
}

// Taking the array by reference lets the compiler deduce N, the number of lines, from the
// initializer. Lines can therefore be added or removed without a count to update. With a plain
// pointer parameter the size would be lost and the loop over body would not compile.
template <size_t N>
int PrintPage(const char *title, const char *const (&body)[N]) {
    // The rule is as long as the text column, not the page, because PrintPageLine still puts the
    // margin in front of it.
    const std::string rule(TEXT_PAGE_COLUMN, '-');
    PrintPageLine(rule.c_str());
    PrintPageLine(title);
    // Separates the title from the body. A page thus has five lines besides its first body line's
    // followers: the version page prints a rule, the title, a blank line, its one body line and
    // the closing rule.
    PrintPageLine("");
    for (const char *line : body)
        PrintPageLine(line);
    PrintPageLine(rule.c_str());
    // Printing a fixed page has no failure of its own to report, so the result is 0 whatever the
    // page.
    return 0;
}

} // namespace

// The five commands below differ just in title and text. A new page needs an array above and one
// such function, and its layout follows from PrintPage.
int DoAbout() { return PrintPage("About the program", aboutBody); }
int DoAcknowledgments() { return PrintPage("Acknowledgments", acknowledgmentsBody); }
int DoCitations() { return PrintPage("Citations", citationsBody); }
int DoDisclaimer() { return PrintPage("Disclaimer", disclaimerBody); }
// The number comes from programVersion when the page is printed, as it does in the last line of
// the about page, so neither text has to be edited for a new version.
int DoVersion() { return PrintPage("Version", versionBody); }
