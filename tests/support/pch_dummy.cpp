int krTestPchDummy() { return 0; }
