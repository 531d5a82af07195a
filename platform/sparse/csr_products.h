// Products with one-based compressed-sparse-row matrices (row starts ia of
// m + 1 ints starting at 1, columns ja, values a).
#pragma once

namespace kvsparse {

// y = A x (transa 'N' or 'n') or y = A' x (transa 'T' or 't', A square) for
// the general m x m matrix A; with 'N' A may have any column count, x being
// long enough for it. y must not overlap x.
void scsrgemv(char transa, int m, const float* a, const int* ia, const int* ja, const float* x, float* y);

// y = A x for the symmetric m x m matrix stored by its upper ('U'/'u') or
// lower ('L'/'l') triangle; the other triangle's elements are skipped.
void dcsrsymv(char uplo, int m, const double* a, const int* ia, const int* ja, const double* x, double* y);

// y = alpha * D^-1 x, D the diagonal elements of the m x m matrix; a row
// without a (non-zero) diagonal element passes its value through unscaled.
void dcsrDiagSolve(int m, double alpha, const double* a, const int* ia, const int* ja, const double* x, double* y);

// C = A B, A m x n, B n x k, C m x k, all one-based CSR, columns of C
// ascending in each row. Structural product: every product of stored
// elements is stored, zeros included. trans must be 'N'/'n'. request 0:
// the whole product into c, jc (nzmax elements) and ic (m + 1); request 1:
// only ic; request 2: c and jc from an ic that request 1 filled. sort is
// accepted and ignored (output columns always ascend). *info: 0 on success;
// r > 0 when row r (one-based) no longer fitted nzmax (rows before it are
// complete); -1 for invalid arguments. Request 0 forms large products over
// parallel rows (see mayOpenTeam()), with the same result.
void scsrmultcsr(char trans, int request, int sort, int m, int n, int k, const float* a, const int* ja, const int* ia,
                 const float* b, const int* jb, const int* ib, float* c, int* jc, int* ic, int nzmax, int* info);

// The upper triangle of the square m x m product C = A B (A m x n, B n x m):
// request 0 of scsrmultcsr kept to the columns at or right of each row's
// diagonal, each element the same sum taken in the same order. Forms what
// a symmetric solver reads of a normal matrix A'A without the other half.
// *info as for scsrmultcsr.
void scsrmultcsrUpper(int m, int n, const float* a, const int* ja, const int* ia, const float* b, const int* jb,
                      const int* ib, float* c, int* jc, int* ic, int nzmax, int* info);

}  // namespace kvsparse
