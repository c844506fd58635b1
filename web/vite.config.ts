import { defineConfig, loadEnv } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The desktop shell serves dist/ from its own scheme, so every asset path is
// absolute from the root. The shell bridge's core module is reached only by a
// dynamic import, which keeps it in its own chunk (assets/core-<hash>.js) that
// an ordinary browser never loads.
export default defineConfig(({ mode }) => {
  if (mode === "production") {
    const env = loadEnv(mode, process.cwd(), "VITE_");
    for (const name of ["VITE_BACKEND_URL", "VITE_PUBLISHABLE_KEY", "VITE_WEB_ORIGIN"]) {
      if (!env[name]) throw new Error(`${name} must be set for a production build`);
    }
  }
  return {
    plugins: [react(), tailwindcss()],
    base: "/",
    build: {
      outDir: "dist",
      emptyOutDir: true,
      target: "es2022",
      sourcemap: false,
    },
    server: { host: "127.0.0.1", port: 5173, strictPort: false },
  };
});
