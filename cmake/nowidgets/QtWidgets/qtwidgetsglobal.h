// Placed first on krcore's include path: any QtWidgets header pulled into the
// core library ends here and stops the build.
#error "krcore must not include QtWidgets headers; move this code to krgui"
