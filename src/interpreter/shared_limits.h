// Limits and codes that several layers share: the matrix, the model and the
// run all size their records by them.
#pragma once

constexpr int MAX_DIVISIONS = 30;        // data divisions of a partition
constexpr int MAX_SETS = 30;             // character sets, taxon sets, constraints
constexpr int NAME_LIST_SIZE = 3000;     // set, constraint and partition name lists
constexpr int TAXON_NAME_SPACE = 100;    // share of each taxon in the taxon-sized lists

// Data types as charType and DivisionModel.dataType hold them.
enum DataType {
    DATA_DNA = 1,
    DATA_RNA = 2,
    DATA_PROTEIN = 3,
    DATA_RESTRICTION = 4,
    DATA_STANDARD = 5,
    DATA_MIXED = 6,        // formatDataType only
    DATA_CONTINUOUS = 7
};
