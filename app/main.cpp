/*
 * Hands the command line to ZentroMain and returns its result.
 */
#include "app/zentro_dlg.h"

int main(int argc, char** argv) { return ZentroMain(argc, argv); }
