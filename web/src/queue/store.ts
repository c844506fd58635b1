import { storageKeys } from "../backend/constants";

/** The text store behind the queue. */
export interface QueueStore {
  /** The stored text; the empty text when nothing is stored. */
  read(): string;
  /** Replaces the stored text; a refusal of the storage throws. */
  write(text: string): void;
}

/** A store over one local-storage key. */
export function queueStore(key: string = storageKeys.queue, storage: Storage = globalThis.localStorage): QueueStore {
  return {
    read: () => storage.getItem(key) ?? "",
    write: (text) => storage.setItem(key, text),
  };
}

/** A store in memory, for tests and benchmarks. */
export function memoryQueueStore(initial = ""): QueueStore & { text: string } {
  const store = {
    text: initial,
    read: () => store.text,
    write: (text: string) => {
      store.text = text;
    },
  };
  return store;
}
