import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// JUnit output for the suites: vitest run --reporter=default --reporter=junit
// --outputFile.junit=$TAVELIN_RESULTS/10-web.xml (see scripts/suites.d/10-web).
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    testTimeout: 15000,
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
