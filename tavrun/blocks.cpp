// The one instance of each solver data block.
#include "blocks.hpp"

namespace tavrun {

Words<double, 6> btime;
Words<double, 4> bint;
Bfix bfix;
Words<int, 10> btest;
Words<int, 1> bmsgf;
Words<int, 11> bsens;
Words<double, 5> bgrid;
Words<double, 1> bart;
Words<double, 6> laser;
Words<double, 3> btprof;
Words<int, 16> locs;
Words<int, 512> locsp;
Words<double, 7 * MNGRI> mesh;
Words<double, 4 * MNGRIP> meshp;
int bnele = 0;
Words<double, 200> bxmolw;
Words<double, MNSPEP> bxmolp;
Bsspec bsspec;
Bfsout bfsout;
Words<double, 441> boco;
Words<double, 7 + MNSPE> init1;
Words<double, 7 + MNSPE> init2;
Words<double, 2 + MNSSPE> initw;
Words<int, 2> bnreacs;
Words<double, 9> parrad;
Words<double, 4> catgeo;
Words<double, 2> balpha;
Words<double, 7 + MNSPE> bfuel;
Words<double, 7 + MNSPE> bair;
Words<double, 22 + MNSPEP> bocop;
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
