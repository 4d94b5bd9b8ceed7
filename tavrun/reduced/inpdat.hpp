// Manifold table of reduced chemistry: reader, header check and projection of full states.
#pragma once

namespace tavrun {

// Reads the manifold table on unit 94 into newta1, newta2, bcmat, bcvm, bprv, bprvp and bnsr;
// returns the number of table coordinates in ndim. The run's species count must stand in
// newta1 word 6 and the run's element count in bnele. Every count the file declares is checked
// against the storage and the run before it is stored; a missing block, a malformed number or
// an inconsistent table ends the run with a message naming the block and record.
void inpdat(int& ndim);

// Checks the table header against the storage limits and the run's transport model; a
// violated limit or a model mismatch ends the run.
void chksto(int nprop, int nvert, int ncell, int ndim, int model_table, int model_run);

// Projects the full grid-point vectors y (ldy x npts) onto the table: r gets the leading
// NPDEG grid variables and the ndim lattice coordinates of each point. cvm is the ndim x nfs
// projection matrix. ierr returns the number of points that could not be located or whose
// local system was singular; those points take the coordinates of their closest vertex.
void finval(int ldy, int npts, int nspec, int nfs, const double* y, int ndim, int ldr, double* r,
            const double* cvm, int& ierr);

}  // namespace tavrun
