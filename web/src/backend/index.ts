export * from "./constants";
export * from "./types";
export * from "./errors";
export * from "./time";
export {
  authStorageKey,
  backendClient,
  callRpc,
  createBackendClient,
  resetBackendClientForTests,
  secretStorage,
  type BackendClientOptions,
} from "./client";
export * from "./rpc";
