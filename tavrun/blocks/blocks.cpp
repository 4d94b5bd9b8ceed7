// The one instance of each solver data block.
#include "blocks/blocks.hpp"

namespace tavrun {

Binfo binfo;
Btime btime;
Bint bint;
Bfix bfix;
Btest btest;
Words<int, 1> bmsgf;
Bsens bsens;
Bgrid bgrid;
Bart bart;
Laser laser;
Btprof btprof;
Locs locs;
Locsp locsp;
Mesh mesh;
Meshp meshp;
int bnele = 0;
Words<double, 200> bxmolw;
Words<double, MNSPEP> bxmolp;
Bsspec bsspec;
Bfsout bfsout;
Boco boco;
Init init1;
Init init2;
Initw initw;
Bnreacs bnreacs;
Words<double, 9> parrad;
Catgeo catgeo;
Balpha balpha;
Stream bfuel;
Stream bair;
Bocop bocop;
Parin parin;
int bnphot = 0;
Table<int, MNPHO, 4> bnumph;
Words<double, MNPHO> bapho;
int bnbrut = 0;
Table<double, MNCRE, 6> bstobr;
Table<int, MNCRE, 6> bnums;
Table<double, MNCRE, 6> bord;
Words<double, MNCRE> babru;
Words<double, MNCRE> btbru;
Words<double, MNCRE> bebru;

}  // namespace tavrun
